// File layout of one user record.
#include "app/user_record.h"

namespace vftp {

namespace {

// Writes the least significant byte first, whatever the host's byte order; a negative value keeps
// its two's-complement bits.
void StoreInt32(std::int32_t value, unsigned char* out) {
    const auto bits = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i) out[i] = static_cast<unsigned char>(bits >> (8 * i));
}

// The reverse of StoreInt32: bytes 01 00 00 00 read as 1, and FF FF FF FF as -1.
std::int32_t LoadInt32(const unsigned char* in) {
    std::uint32_t bits = 0;
    for (int i = 0; i < 4; ++i) bits |= std::uint32_t{in[i]} << (8 * i);
    return static_cast<std::int32_t>(bits);
}

}  // namespace

// Assigning "" sets only each length byte; the character bytes stay as they were, and
// StoreUserRecord still writes them.
void MakeEmptyUserRecord(TUserRecord& record) {
    record.UserName = "";
    record.Password = "";
    record.Path1 = "";
    record.Path2 = "";
    record.Path3 = "";
    record.Path4 = "";
    record.Rights = "r";
    record.Ratio = "1/1";
    ResetCounters(record);
}

void ResetCounters(TUserRecord& record) {
    record.BytesIn = 1;
    record.BytesOut = 1;
    record.FilesIn = 1;
    record.FilesOut = 1;
}

// Each ShortString writes its length byte and all N capacity bytes, so a field takes N+1 bytes:
// UserName fills 0 to 50, Password starts at 51, and Path1 at 102. The buffer must hold
// kRecordSize bytes.
void StoreUserRecord(const TUserRecord& record, unsigned char* out) {
    namespace at = user_record_layout;
    record.UserName.Store(out + at::kUserName);
    record.Password.Store(out + at::kPassword);
    record.Path1.Store(out + at::kPath1);
    record.Path2.Store(out + at::kPath2);
    record.Path3.Store(out + at::kPath3);
    record.Path4.Store(out + at::kPath4);
    record.Rights.Store(out + at::kRights);
    record.Ratio.Store(out + at::kRatio);
    StoreInt32(record.BytesIn, out + at::kBytesIn);
    StoreInt32(record.BytesOut, out + at::kBytesOut);
    StoreInt32(record.FilesIn, out + at::kFilesIn);
    StoreInt32(record.FilesOut, out + at::kFilesOut);
}

// The length byte is taken as stored, even above the capacity, so writing the record back
// reproduces it.
void LoadUserRecord(TUserRecord& record, const unsigned char* in) {
    namespace at = user_record_layout;
    record.UserName.Load(in + at::kUserName);
    record.Password.Load(in + at::kPassword);
    record.Path1.Load(in + at::kPath1);
    record.Path2.Load(in + at::kPath2);
    record.Path3.Load(in + at::kPath3);
    record.Path4.Load(in + at::kPath4);
    record.Rights.Load(in + at::kRights);
    record.Ratio.Load(in + at::kRatio);
    record.BytesIn = LoadInt32(in + at::kBytesIn);
    record.BytesOut = LoadInt32(in + at::kBytesOut);
    record.FilesIn = LoadInt32(in + at::kFilesIn);
    record.FilesOut = LoadInt32(in + at::kFilesOut);
}

}  // namespace vftp
