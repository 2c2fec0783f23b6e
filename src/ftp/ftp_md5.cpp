/*
 * Computes a file's MD5 with OpenSSL's EVP interface while the file stays open for reading with
 * writes denied. Reads go in kMd5BlockSize blocks until a read returns 0. Any open, read or digest
 * failure sets errorText and returns nullopt. The unique_ptr owners free the stream and the
 * context on every return.
 */
#include "ftp/ftp_md5.h"

#include <openssl/evp.h>

#include <memory>
#include <vector>

#include "platform/stream.h"

namespace vftp {

namespace {

// Lets unique_ptr free the digest context on each early return as well as at the end.
struct DigestContextFree {
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};

}  // namespace

std::optional<std::string> FileMd5(const std::string& localPath, std::string& errorText) {
    std::unique_ptr<TFileStream> file = TFileStream::Open(localPath, FileOpenMode::ReadDenyWrite, errorText);
    if (!file) return std::nullopt;

    std::unique_ptr<EVP_MD_CTX, DigestContextFree> ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr) != 1) {
        errorText = "MD5 digest not available";
        return std::nullopt;
    }
    std::vector<unsigned char> block(static_cast<std::size_t>(kMd5BlockSize));
    for (;;) {
        // A negative count is a read error and 0 is the end of the file; only the bytes actually
        // read are digested.
        const std::int64_t n = file->Read(block.data(), kMd5BlockSize);
        if (n < 0) {
            errorText = file->LastErrorText();
            return std::nullopt;
        }
        if (n == 0) break;
        if (EVP_DigestUpdate(ctx.get(), block.data(), static_cast<std::size_t>(n)) != 1) {
            errorText = "MD5 digest failed";
            return std::nullopt;
        }
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(ctx.get(), digest, &length) != 1) {
        errorText = "MD5 digest failed";
        return std::nullopt;
    }
    // Each byte becomes two digits, high half first: 0xA3 gives "a3", so MD5's 16 bytes give 32
    // characters.
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(2 * length);
    for (unsigned int i = 0; i < length; ++i) {
        hex += kHex[digest[i] >> 4];
        hex += kHex[digest[i] & 0x0F];
    }
    return hex;
}

}  // namespace vftp
