#!/usr/bin/python3
"""A hotel web service for the tests, HTTPS on 127.0.0.1.

    hotel_web_peer.py FOLDER CERT KEY USER PASSWORD

Writes its port to FOLDER/port once it listens. Every request is checked
for basic authentication (401 otherwise) and appended to FOLDER/log as one
JSON line (method, path, the headers that matter, the body as text, whether
the body is UTF-8). The answer comes from FOLDER/answer.METHOD (else
FOLDER/answer), read at each request: a first line "STATUS DELAY_MS
CONTENT_TYPE", the body after it.
"""
import base64
import http.server
import json
import os
import ssl
import sys
import time

folder, cert, key, user, password = sys.argv[1:6]
expected = "Basic " + base64.b64encode(f"{user}:{password}".encode()).decode()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def serve(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length else b""
        try:
            text, utf8 = body.decode("utf-8"), True
        except UnicodeDecodeError:
            text, utf8 = body.decode("latin-1"), False
        entry = {
            "method": self.command,
            "path": self.path,
            "auth": self.headers.get("Authorization") == expected,
            "contentType": self.headers.get("Content-Type"),
            "hotel": self.headers.get("X-Previo-Hotel-Id"),
            "app": self.headers.get("X-Previo-App-ID"),
            "body": text,
            "utf8": utf8,
        }
        with open(os.path.join(folder, "log"), "a", encoding="utf-8") as log:
            log.write(json.dumps(entry, ensure_ascii=False) + "\n")
        if not entry["auth"] and user:
            self.answer(401, 0, "application/json", b'{"error":"unauthorized","code":401,"message":"bad login"}')
            return
        name = os.path.join(folder, "answer." + self.command)
        if not os.path.exists(name):
            name = os.path.join(folder, "answer")
        try:
            with open(name, "rb") as f:
                head, _, payload = f.read().partition(b"\n")
            status, delay, kind = head.decode().split()
        except (OSError, ValueError):
            status, delay, kind, payload = "200", "0", "application/json", b"[]"
        self.answer(int(status), int(delay), kind, payload)

    def answer(self, status, delay, kind, payload):
        if delay:
            time.sleep(delay / 1000.0)
        try:
            self.send_response(status)
            self.send_header("Content-Type", kind)
            self.send_header("Content-Length", str(len(payload)))
            self.end_headers()
            self.wfile.write(payload)
        except OSError:
            pass

    do_GET = serve
    do_POST = serve


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(cert, key)
server.socket = context.wrap_socket(server.socket, server_side=True)
with open(os.path.join(folder, "port.tmp"), "w") as f:
    f.write(str(server.server_address[1]))
os.rename(os.path.join(folder, "port.tmp"), os.path.join(folder, "port"))
server.serve_forever()
