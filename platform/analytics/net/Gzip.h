#pragma once
// gzip (RFC 1952) of a whole buffer, for request bodies sent with "Content-Encoding: gzip".
#include <string>

namespace Platform {

// False (with `error` set) only when zlib itself fails.
bool GzipCompress(const std::string& in, std::string& out, std::string& error);
// The inverse, for tests and tools. False for data that is not one complete gzip member.
bool GzipDecompress(const std::string& in, std::string& out, std::string& error);

}  // namespace Platform
