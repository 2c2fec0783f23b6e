// Placeholder bodies, replaced as the application is built.
#include "app/protect_server.h"

namespace vftp {

void TProtectServer::ResetTable() { table_.fill("0.0.0.0"); }
void TProtectServer::AddFailure(std::string_view) {}
bool TProtectServer::IsBlocked(std::string_view) const { return false; }

}  // namespace vftp
