#pragma once
// A register that could not be read to its end: nothing of it is taken,
// and the user is told which register it was.
namespace mesora {

// Logs the failed read of routine ("PC=%s: X <routine> odczyt '<file>' -
// NIEUDANE") and shows "Błąd" / "Problemy z odczytem rejestru '<file>'.
// Proszę spróbować za chwilę." fileName is the register's file name
// (the host's text of it is shown).
void ReportUnreadRegister(const char* routine, const char* fileName);

}  // namespace mesora
