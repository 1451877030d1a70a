/*
 * Packs and unpacks whole in-memory strings with zlib. Both functions use the same window setting,
 * so the output of one is valid input for the other.
 */
#include "platform/analytics/net/Gzip.h"

#include <zlib.h>

namespace Platform {
namespace {
constexpr int kGzipWindow = 15 + 16;  // 15-bit window, gzip header and trailer
}

bool GzipCompress(const std::string& in, std::string& out, std::string& error) {
    z_stream z{};
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, kGzipWindow, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        error = "zlib cannot start compressing";
        return false;
    }
    // deflateBound is the worst-case size, so one Z_FINISH call can write the whole stream; `out`
    // is then cut to the bytes really produced.
    out.resize(deflateBound(&z, static_cast<uLong>(in.size())) + 32);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    if (rc != Z_STREAM_END) {
        error = "zlib cannot compress the batch (" + std::to_string(rc) + ")";
        return false;
    }
    return true;
}

bool GzipDecompress(const std::string& in, std::string& out, std::string& error) {
    z_stream z{};
    if (inflateInit2(&z, kGzipWindow) != Z_OK) {
        error = "zlib cannot start decompressing";
        return false;
    }
    out.clear();
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = static_cast<uInt>(in.size());
    // The unpacked size is not known beforehand, so output is gathered in pieces: 40000 bytes take
    // three rounds of 16384, 16384 and 7232.
    char buffer[16384];
    int rc = Z_OK;
    while (rc == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = sizeof buffer;
        rc = inflate(&z, Z_NO_FLUSH);
        out.append(buffer, sizeof buffer - z.avail_out);
        if (rc == Z_BUF_ERROR && z.avail_in == 0) break;
    }
    inflateEnd(&z);
    // Truncated or empty input ends the loop without Z_STREAM_END and fails here; `out` may then
    // hold a partial result.
    if (rc != Z_STREAM_END) {
        error = "not a complete gzip stream";
        return false;
    }
    return true;
}

}  // namespace Platform
