#!/usr/bin/python3
# The kiosk walk's mail server: aiosmtpd on 127.0.0.1 (a free port, printed
# as the first line) keeping every message it accepts in a maildir. A login
# is required and only the one user and password given are taken; a refused
# login is answered as not handled, so the client hears 535.
# Usage: kiosk_mail_peer.py MAILDIR USER PASSWORD
import asyncio
import logging
import sys
import warnings

from aiosmtpd.handlers import Mailbox
from aiosmtpd.smtp import SMTP, AuthResult


def main():
    # Only errors on the test's output.
    warnings.simplefilter("ignore")
    logging.getLogger("mail.log").setLevel(logging.ERROR)
    maildir, user, password = sys.argv[1], sys.argv[2].encode(), sys.argv[3].encode()

    def authenticator(server, session, envelope, mechanism, auth_data):
        if getattr(auth_data, "login", None) == user and getattr(auth_data, "password", None) == password:
            return AuthResult(success=True)
        return AuthResult(success=False, handled=False)

    handler = Mailbox(maildir)

    def factory():
        return SMTP(handler, hostname="peer", authenticator=authenticator, auth_required=True,
                    auth_require_tls=False)

    loop = asyncio.new_event_loop()
    server = loop.run_until_complete(loop.create_server(factory, "127.0.0.1", 0))
    print(server.sockets[0].getsockname()[1], flush=True)
    try:
        loop.run_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
