// The serial readers' framings: each handler turns the bytes of a read into
// characters of the working buffer and hands a finished code over whole.
#include "module/login/login_protocols.h"

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/texts/byte_texts.h"
#include "module/core/log.h"
#include "module/inc/trace.h"

namespace mesora {
namespace {

// Turns the raw bytes of serial reads into identifiers. HandleReaderBytes picks a handler by
// reader type, or sets the bytes aside as a device answer while deviceBusy is on. The handlers
// collect characters in work and position of the shared LogerConfig, so one code may be spread
// over several reads, and pass it on through CompleteCode or PublishCode. They run on the polling
// thread, whereas SendStartRequest is also called from LogerStart. RomToText stands apart and only
// formats a key's bytes.
constexpr unsigned char kStx = 0x02, kEtx = 0x03;

bool LineEnd(unsigned char b) { return b == '\r' || b == '\n'; }

// With byte conversion and keyboard emulation the reader only types its
// bytes, made printable first.
bool TypeConverted(LogerConfig* c, const unsigned char* bytes, int n) {
  // Both flags are needed. With either one off the caller goes on and builds a code; after true
  // nothing is stored or published.
  if (!c->byteConversion || !c->keyboardEmulation) return false;
  // Room for four characters for each of at most 512 bytes, and the terminator.
  char shown[4 * 512 + 1];
  EscapeBytesForLog(bytes, shown, n < 512 ? n : 512, sizeof shown);
  TypeReaderText(shown);
  return true;
}

}  // namespace

void HandleReaderBytes(LogerConfig* c, const unsigned char* bytes, int n) {
  MESORA_TRACE(-112801);
  // Tested before the type, so that answers to programming commands never reach a code handler.
  if (c->deviceBusy) {
    if (n > 0) AppendDeviceAnswer(c, bytes, n);
    return;
  }
  // Called before the empty-read test because this handler measures silence by counting empty
  // polls.
  if (c->readerType == kReaderProximity) return HandleProximity(c, bytes, n);
  if (n <= 0) return;
  switch (c->readerType) {
    case kReaderMagnetic: return HandleMagneticTracks(c, bytes, n);
    case kReaderFramedKey: return HandleFramedKey(c, bytes, n);
    case kReaderPlusMinus: return HandlePlusMinus(c, bytes, n);
    case kReaderLongShine: return HandleLongShine(c, bytes, n);
    default: return HandlePlainLines(c, bytes, n);
  }
}

namespace {

// Lines: every byte stored, a carriage return or line feed completes the
// code (stored as well while keepLineEnds).
void StoreLines(LogerConfig* c, const unsigned char* bytes, int n, bool keepLineEnds) {
  for (int i = 0; i < n; ++i) {
    if (LineEnd(bytes[i]) && !keepLineEnds) {
      // Completing resets position to 0, so the line feed of a CR LF pair, or a blank line, hands
      // over no second code.
      if (c->position > 0) CompleteCode(c);
      continue;
    }
    StoreChar(c, static_cast<char>(bytes[i]));
  }
}

}  // namespace

void HandlePlainLines(LogerConfig* c, const unsigned char* bytes, int n) {
  MESORA_TRACE(-112802);
  char converted[4 * 512 + 1];
  if (c->byteConversion) {
    const int length = EscapeBytesForLog(bytes, converted, n < 512 ? n : 512, sizeof converted);
    // From here on bytes points into converted, and n has to change with it.
    bytes = reinterpret_cast<const unsigned char*>(converted);
    n = length;
  }
  StoreLines(c, bytes, n, false);
}

void HandleLongShine(LogerConfig* c, const unsigned char* bytes, int n) {
  MESORA_TRACE(-112803);
  if (TypeConverted(c, bytes, n)) return;
  // A programming answer keeps its line ends.
  StoreLines(c, bytes, n, c->deviceBusy != 0);
}

// trackState is 0 while waiting for '%', then 1 to 3 for the track being read; '?' ends a track.
// With tracks 1 and 2 chosen and no filter, "%AB12?;34?" is collected as "AB1234" and published at
// the second '?'. The state lives in the record, so a card may arrive in several reads.
void HandleMagneticTracks(LogerConfig* c, const unsigned char* bytes, int n) {
  MESORA_TRACE(-112804);
  if (TypeConverted(c, bytes, n)) return;
  constexpr int kTrackLimit = 40;
  for (int i = 0; i < n; ++i) {
    const unsigned char b = bytes[i];
    if (LineEnd(b)) {
      // A line end drops an unfinished card and waits for the next '%'.
      c->position = 0;
      c->work[0] = 0;
      c->trackState = 0;
      continue;
    }
    if (c->trackState == 0) {
      if (b == '%') {
        c->position = 0;
        c->work[0] = 0;
        c->trackState = 1;
        c->trackBegun = 1;
      }
      continue;
    }
    if (b == '?') {
      const uint16_t o = c->magneticOptions;
      // Track 2 is also passed through when only track 3 is wanted, since its '?' is what leads
      // there; its characters are then skipped below.
      if (c->trackState == 1 && (o & (kTrack2 | kTrack3))) c->trackState = 2;
      else if (c->trackState == 2 && (o & kTrack3)) c->trackState = 3;
      else {
        c->trackState = 0;
        CompleteCode(c);
        continue;
      }
      c->trackBegun = 1;
      continue;
    }
    // The start sentinel of tracks 2 and 3 is no data.
    const bool begun = c->trackBegun != 0;
    // Cleared by the first byte of the track, so a later ';' or '+' is treated as data.
    c->trackBegun = 0;
    if (begun && c->trackState > 1 && (b == ';' || b == '+')) continue;
    const uint16_t taken = c->trackState == 1 ? kTrack1 : c->trackState == 2 ? kTrack2 : kTrack3;
    if (!(c->magneticOptions & taken)) continue;
    if ((c->magneticOptions & kTracksDigitsOnly) && !std::isdigit(b)) continue;
    if ((c->magneticOptions & kTracksAlphanumeric) && !std::isalnum(b)) continue;
    // position runs on from track to track, so the 40 characters are a limit for the whole card.
    // Those beyond it are not typed either.
    if (c->position < kTrackLimit) StoreChar(c, static_cast<char>(b));
  }
}

void HandleFramedKey(LogerConfig* c, const unsigned char* bytes, int n) {
  MESORA_TRACE(-112805);
  for (int i = 0; i < n; ++i) {
    const unsigned char b = bytes[i];
    // A new STX drops whatever came before it, including a message that never reached its ETX.
    if (b == kStx) {
      c->position = 0;
      c->work[0] = 0;
      continue;
    }
    if (b != kEtx) {
      // Not typed here, because the frame holds more than the key; the key is typed whole once it
      // has been put in order.
      StoreChar(c, static_cast<char>(b), false);
      continue;
    }
    // A message: "7601" and the key's six character pairs, last pair first.
    char message[kIdentifierSize];
    std::snprintf(message, sizeof message, "%s", c->work);
    c->position = 0;
    c->work[0] = 0;
    const size_t length = std::strlen(message);
    if (std::strncmp(message, "76", 2) == 0) {
      // Sixteen characters are the four of the prefix and the twelve of the key, so the loop below
      // stays inside the message.
      if (length >= 16 && std::strncmp(message + 2, "01", 2) == 0) {
        char key[13];
        for (int pair = 0; pair < 6; ++pair) {
          // "7601112233445566" gives "665544332211": the pairs change places, the two digits in a
          // pair do not.
          key[2 * pair] = message[4 + 2 * (5 - pair)];
          key[2 * pair + 1] = message[4 + 2 * (5 - pair) + 1];
        }
        key[12] = 0;
        if (c->keyboardEmulation) TypeReaderText(key);
        PublishCode(c, key);
      } else {
        ClearIdentifier(c, false);
      }
    } else if (std::strncmp(message, "7S4", 3) == 0) {
      // Clears the old key without signalling the dialog, then asks the reader again.
      ClearIdentifier(c, false);
      SendStartRequest(c);
    } else if (std::strncmp(message, "7S3", 3) == 0) {
      ClearIdentifier(c, true);
    }
  }
}

// A line starting with '-' reports removal and clears the identifier; other lines are codes, with
// each '+' left out.
void HandlePlusMinus(LogerConfig* c, const unsigned char* bytes, int n) {
  MESORA_TRACE(-112806);
  if (TypeConverted(c, bytes, n)) return;
  for (int i = 0; i < n; ++i) {
    const unsigned char b = bytes[i];
    if (LineEnd(b)) {
      if (c->work[0] == '-') ClearIdentifier(c, true);  // the key was taken off
      else if (c->position > 0) CompleteCode(c);
      c->position = 0;
      c->work[0] = 0;
      continue;
    }
    if (b == '+') continue;
    // With keyPresence 1 the minus is dropped, so a removal line no longer looks like one and
    // completes as an ordinary code.
    if (b == '-' && c->keyPresence == 1) continue;
    // Neither the minus nor the characters after it are typed; they report a removal, not a code.
    const bool typed = b != '-' && c->work[0] != '-';
    StoreChar(c, static_cast<char>(b), typed);
  }
}

void HandleProximity(LogerConfig* c, const unsigned char* bytes, int n) {
  MESORA_TRACE(-112807);
  const ProximityOptions& o = c->proximity;
  auto end = [&] {
    c->work[c->position] = 0;
    // A card held at the reader sends its code again and again; it is published once, until
    // another code comes or the idle branch forgets it.
    if (std::strcmp(c->work, c->previousCode) != 0) {
      std::memcpy(c->previousCode, c->work, sizeof c->previousCode);
      ModuleLogF("%s", "Czytnik zbliżeniowy - odczytano nowy kod"_mz);
      PublishCode(c, c->work);
    }
    c->position = 0;
    c->work[0] = 0;
  };
  if (n <= 0) {
    ++c->idleTicks;
    ModuleLogF("Timer:%d", c->idleTicks);
    const int period = o.periodMs > 0 ? o.periodMs : 0;
    const bool unframed = o.codeLength <= 0 && o.startByte < 0 && o.stopByte < 0;
    // Without a length, start byte or stop byte nothing marks the end of a code, so leftovers are
    // dropped after a silence. With periodMs 1000 that is the sixth empty poll, as 6 > 1000 / 200.
    if (unframed && c->position > 0 && c->idleTicks > period / 200) {
      c->position = 0;
      c->work[0] = 0;
    }
    // The card counts as gone after a longer silence, the eleventh empty poll for periodMs 1000.
    // Emptying previousCode lets the same card be read again, and the dialog is signalled only if
    // there was an identifier to clear.
    if (o.presenceMode == 0 && c->idleTicks > period / 100) {
      char shown[kIdentifierSize];
      CopyIdentifier(c, shown);
      c->previousCode[0] = 0;
      c->idleTicks = 0;
      ClearIdentifier(c, shown[0] != 0);
    }
    return;
  }
  c->idleTicks = 0;
  const bool ascii = (o.characters & kProximityAscii) != 0;
  for (int i = 0; i < n; ++i) {
    const unsigned char b = bytes[i];
    if (o.startByte >= 0 && b == o.startByte) {
      c->position = 0;
      c->work[0] = 0;
      continue;
    }
    if (o.stopByte >= 0 && b == o.stopByte && c->position > 0) {
      end();
      continue;
    }
    const bool printable = b >= 0x20 && b < 0x7F;
    if (!printable && (o.characters & kProximitySkipUnprintable)) continue;
    if (ascii) {
      char ch = static_cast<char>(b);
      // Moves the byte into the range 0x40-0x7F: 0x05 becomes 0x45, 'E'.
      if (!printable && (o.characters & kProximityReplaceUnprintable)) ch = static_cast<char>((b & 0x3F) | 0x40);
      StoreChar(c, ch);
    } else if (c->position <= kIdentifierSize - 3) {  // both digits or none
      StoreChar(c, HexDigit(b >> 4));
      StoreChar(c, HexDigit(b));
    }
    // codeLength counts bytes sent by the reader. Outside ASCII mode each takes two digits, so a
    // length of 5 is reached at position 10.
    if (o.codeLength > 0 && c->position >= o.codeLength * (ascii ? 1 : 2)) end();
  }
}

void SendStartRequest(LogerConfig* c) {
  MESORA_TRACE(-112808);
  if (c->readerType == kReaderFramedKey) {
    static const unsigned char kRequest[4] = {kStx, '7', '6', kEtx};
    WriteToLoger(c, kRequest, 4);
  } else if (c->readerType == kReaderPlusMinus) {
    ReaderPause(100);
    WriteToLoger(c, "\r", 1);
    for (int i = 0; i < 10; ++i) {
      char code[kIdentifierSize];
      CopyIdentifier(c, code);
      // A code longer than 13 characters ends the wait early. It is published by the polling
      // thread, which must already be running.
      if (std::strlen(code) > 13) break;
      ReaderPause(100);
    }
  }
}

// The bytes 01 02 03 04 05 06 07 08 become "0807060504030201".
void RomToText(const uint8_t rom[8], char out[17]) {
  for (int i = 0; i < 8; ++i) {
    out[2 * i] = HexDigit(rom[7 - i] >> 4);
    out[2 * i + 1] = HexDigit(rom[7 - i]);
  }
  out[16] = 0;
}

}  // namespace mesora
