#pragma once
// The analogue modem and the modem of a GSM phone on a serial port: the
// reader thread collects the modem's lines, the modem is switched into
// caller identification with AT commands, and each line the decoder takes
// for a call goes to the sink and to the other stations.
//
// The port is held by this station alone (the port layer locks it). Boxes
// the reader wants shown go to the notices the user-interface thread shows
// (DeviceNotices), so stopping never waits for a person.
namespace mesora {

// 0 the port did not open; 1 a caller-ID command was accepted; 2 the port
// is open and the reader runs, but no command was accepted.
int SerialCallerOn();
// Stops the reader (waiting a bounded time) and closes the port.
void SerialCallerOff();
// 1 between a successful SerialCallerOn and SerialCallerOff.
int SerialCallerActive();
// Sends a command and waits for "OK" (1) or "ERROR" (2); 0 for an empty
// command; -2 when the port is not open, a write failed or no answer came.
// reply (replySize bytes, may be null) gets the lines collected since the
// command was sent, joined.
int SendModemCommand(const char* command, char* reply, int replySize);
// Writes bytes (length below 1: the text's length): 0 written, 1 the port
// is not open or the write failed.
int WriteToSerialCaller(const char* text, int length);
// The index (0-7) of the accepted command, -1 none.
int AcceptedModemCommand();

// The serial line byte of the settings' words (PC convention).
int CallerIdLineByte(int dataBits, int stopBits, int parity);

// Timing of the modem talk (tests shorten it): the pause of an idle pass
// (100 ms) and the passes a command waits (30).
struct ModemTiming {
  int idleMs = 100;
  int answerPasses = 30;
  int stopWaitMs = 300;
};
ModemTiming& SerialModemTiming();

}  // namespace mesora
