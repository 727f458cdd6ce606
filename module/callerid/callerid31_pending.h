#pragma once
// The phone-book lookups the delivery work brings (text phone books and
// the phone-book database); until it lands they are stand-ins that find
// nothing.
namespace mesora {

// 1 found (name, town, street filled); 0 not found; 2 an index file did
// not open, 3 a data file did not open (message = its name).
int LookUpInTextPhoneBooks(const char* number, char* name, char* town, char* street, const char* path, char* message);
// 1 found; 0 not found or a database error; 3 the database file is missing.
int LookUpInPhoneBookDatabase(const char* number, char* name, char* town, char* street, const char* path,
                              char* message);
// The text phone books first, then the database.
int LookUpPhoneNumber(const char* number, char* name, char* town, char* street);

}  // namespace mesora
