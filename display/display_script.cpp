/*
 * Plays a text script against a DisplayRun whose clock is a local variable, so timers fire in the
 * same order however fast the machine is. Each line is split by Words and carried out at once:
 * tick moves the clock, send and command post something and call Step, png paints a frame. Faults
 * are collected with their line number and the script goes on, but a step after the display has
 * ended stops it.
 */
#include "display_script.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "display_run.h"

namespace display {
namespace {

int Hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The line's words: blanks between them, a quoted word kept with its quotes.
std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= line.size()) break;
    const size_t start = i;
    // A backslash skips the character after it, so an escaped quote does not end the word. That
    // skip can overshoot the line's end, hence the clamp.
    if (line[i] == '"') {
      ++i;
      while (i < line.size() && line[i] != '"') i += line[i] == '\\' ? 2 : 1;
      i = std::min(i + 1, line.size());
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    }
    words.push_back(line.substr(start, i - start));
  }
  return words;
}

}  // namespace

bool ScriptText(const std::string& word, std::string* text) {
  if (word.size() < 2 || word.front() != '"' || word.back() != '"') return false;
  text->clear();
  for (size_t i = 1; i + 1 < word.size(); ++i) {
    char c = word[i];
    // The character after the backslash must lie before the closing quote; otherwise the backslash
    // is kept as it is.
    if (c == '\\' && i + 2 < word.size()) {
      const char e = word[++i];
      if (e == 't') c = '\t';
      else if (e == 'n') c = '\n';
      else if (e == 'r') c = '\r';
      else if (e == 'x' && i + 2 < word.size() && Hex(word[i + 1]) >= 0 && Hex(word[i + 2]) >= 0) {
        // "\x41" gives 4 * 16 + 1 = 65, the letter A.
        c = static_cast<char>(Hex(word[i + 1]) * 16 + Hex(word[i + 2]));
        i += 2;
      } else {
        // Any other escape stands for its own character, which covers \" and \\; an \x without two
        // hex digits becomes a plain x.
        c = e;
      }
    }
    text->push_back(c);
  }
  return true;
}

int RunDisplayScript(const std::string& script, const DisplayOptions& options, int width, int height,
                     const std::string& pictureFolder, std::vector<std::string>* faults) {
  uint64_t now = 0;
  int hour = 12, minute = 0;
  DisplayClock clock;
  // The lambdas refer to locals, which are declared before run and so outlive it.
  clock.nowMs = [&now] { return now; };
  clock.localTime = [&hour, &minute] {
    std::tm t{};
    // The date is fixed at Saturday, 19 December 2026 (years count from 1900, months from 0). Only
    // hour and minute vary; the clock step scans into them within its own condition.
    t.tm_year = 126;
    t.tm_mon = 11;
    t.tm_mday = 19;
    t.tm_wday = 6;
    t.tm_hour = hour;
    t.tm_min = minute;
    return t;
  };
  DisplayRun run(options, width, height, clock);
  run.Start();
  run.Step();
  std::istringstream in(script);
  std::string line;
  int number = 0, result = 0;
  auto fault = [&](const std::string& what) {
    faults->push_back("line " + std::to_string(number) + ": " + what);
    result = 1;
  };
  while (std::getline(in, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::vector<std::string> w = Words(line);
    // Blank lines and comments are skipped before the check for an ended display, so they may
    // follow the end command.
    if (w.empty() || w[0][0] == '#') continue;
    if (run.Ended()) {
      fault("the display has ended");
      break;
    }
    if (w[0] == "tick" && w.size() == 2) {
      const long ms = std::strtol(w[1].c_str(), nullptr, 10);
      // One tick covers at most 24 hours.
      if (ms < 0 || ms > 86400000) {
        fault("bad tick");
        continue;
      }
      // Timers fire on the way, each at its own moment.
      const uint64_t end = now + static_cast<uint64_t>(ms);
      while (!run.Ended()) {
        const int64_t next = run.NextTimerIn();
        // With a slide timer of 15000 ms, "tick 40000" from 0 stops at 15000 and 30000, then jumps
        // to 40000. A single jump would fire the timer just once.
        if (next < 0 || now + static_cast<uint64_t>(next) > end) break;
        now += static_cast<uint64_t>(next);
        run.Step();
      }
      now = end;
      run.Step();
    } else if (w[0] == "send" && w.size() == 2) {
      std::string d;
      if (!ScriptText(w[1], &d)) {
        fault("a datagram must be quoted");
        continue;
      }
      run.PostDatagram(d);
      run.Step();
    } else if (w[0] == "command" && w.size() == 2) {
      run.PostCommand(std::atoi(w[1].c_str()));
      run.Step();
    } else if (w[0] == "clock" && w.size() == 2 && std::sscanf(w[1].c_str(), "%d:%d", &hour, &minute) == 2) {
    } else if (w[0] == "png" && w.size() == 2) {
      if (w[1].find('/') != std::string::npos || w[1].find("..") != std::string::npos) {
        fault("a picture's name stays inside the picture folder");
        continue;
      }
      std::string error;
      if (!run.Paint().WritePng(pictureFolder + "/" + w[1], &error)) fault("png: " + error);
    } else {
      fault("unknown step: " + line);
    }
  }
  return result;
}

}  // namespace display
