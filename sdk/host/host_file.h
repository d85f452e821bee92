#pragma once
// Reading a whole input file safely: a folder, a pipe or a device where a
// file belongs is refused at once (never read or waited on), and so is a file
// larger than what its reader can hold, before anything is allocated.
#include <cstdint>
#include <string>
#include <vector>

// False with the reason in `why` ("is a folder, not a file", "is a pipe or a
// device, not a file", "is N bytes, more than the M ..."), or the system's
// error text when it cannot be opened or read.
bool HostReadRegularFile(const std::string& path, uint64_t maxBytes, std::vector<uint8_t>* out, std::string* why);
bool HostReadRegularText(const std::string& path, uint64_t maxBytes, std::string* out, std::string* why);

// Whether the name is a regular file of at most maxBytes it may read, without
// reading it (nor waiting on a pipe); false with the reason as above.
bool HostCheckRegularFile(const std::string& path, uint64_t maxBytes, std::string* why);

// Whether an output may be written at the name: nothing there yet, or a
// regular file. A folder, a pipe or a device is refused ("is a folder, not a
// file", "is a pipe or a device, not a file"): opening a pipe would wait for
// a reader, and a device would be replaced or written into.
bool HostCheckOutputFile(const std::string& path, std::string* why);
