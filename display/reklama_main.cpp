// reklama: runs the customer display of libreklama.so. Its arguments are
// joined, each quoted, behind the program and entry tokens, as a Windows
// command line that loaded the library would be. The runner's own
// switches (below) come first; "--pr2" chooses the entry without messages
// or tray icon, "--script FILE --pictures DIR" runs a display script
// (display/display_script.h) on the script's clock, "--window" opens the
// display's window on the screen of DISPLAY.
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" void reklama_SetCommandLine(const char* text);
extern "C" void reklama_SetHeadless(const char* pngPath, int runForMs, const char* clockText, const char* scriptPath,
                                    const char* pictureFolder, int window);
extern "C" void reklama_ord_1000();
extern "C" void reklama_ord_1001();

int main(int argc, char** argv) {
  int first = 1;
  bool silent = false;
  const char* png = "";
  const char* clock = "";
  const char* script = "";
  const char* pictures = "";
  int window = 0;
  int runFor = 0;
  // The runner's own switches come first: --pr2, --png FILE (the frame of
  // a run without a window), --run-for MS, --clock HH:MM.
  while (first < argc) {
    if (std::strcmp(argv[first], "--pr2") == 0) {
      silent = true;
      ++first;
    } else if (std::strcmp(argv[first], "--png") == 0 && first + 1 < argc) {
      png = argv[first + 1];
      first += 2;
    } else if (std::strcmp(argv[first], "--run-for") == 0 && first + 1 < argc) {
      runFor = std::atoi(argv[first + 1]);
      first += 2;
    } else if (std::strcmp(argv[first], "--clock") == 0 && first + 1 < argc) {
      clock = argv[first + 1];
      first += 2;
    } else if (std::strcmp(argv[first], "--window") == 0) {
      window = 1;
      ++first;
    } else if (std::strcmp(argv[first], "--script") == 0 && first + 1 < argc) {
      script = argv[first + 1];
      first += 2;
    } else if (std::strcmp(argv[first], "--pictures") == 0 && first + 1 < argc) {
      pictures = argv[first + 1];
      first += 2;
    } else {
      break;
    }
  }
  reklama_SetHeadless(png, runFor, clock, script, pictures, window);
  std::string line = std::string("\"") + (argc > 0 ? argv[0] : "reklama") + "\"" + (silent ? " libreklama.so,PR2" : " libreklama.so,PR");
  for (int i = first; i < argc; ++i) {
    const std::string a = argv[i];
    line += ' ';
    line += a.find_first_of(" \t") == std::string::npos && a.find('"') == std::string::npos ? a : "\"" + a + "\"";
  }
  reklama_SetCommandLine(line.c_str());
  if (silent)
    reklama_ord_1000();
  else
    reklama_ord_1001();
  return 0;
}
