#pragma once
// Amounts as printf's "%.<decimals>f" writes them: the common ones
// straight, the others through to_chars (which gives printf's text).
namespace mesora {

// Writes "%.<decimals>f" (decimals 0-6) of v from first (at most
// last - first bytes; 400 hold any double): the end of the text.
char* PutFixed(char* first, char* last, double v, int decimals);

}  // namespace mesora
