#include "sys/win_security.h"

#include <aclapi.h>
#include <sddl.h>

#include <vector>

#include "sys/win_path.h"

namespace halcyra {
namespace {

// The SID of the user this process runs as, as its token says; empty when it cannot be had.
// A copy of its own: the token's answer points into the buffer it was given.
std::vector<BYTE> UserOfToken() {
  HANDLE token = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
  DWORD size = 0;
  ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<BYTE> buffer(size);
  const bool ok =
      size > 0 && ::GetTokenInformation(token, TokenUser, buffer.data(), size, &size) != 0;
  ::CloseHandle(token);
  if (!ok) return {};
  const PSID sid = reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid;
  std::vector<BYTE> copy(::GetLengthSid(sid));
  if (!::CopySid(static_cast<DWORD>(copy.size()), copy.data(), sid)) return {};
  return copy;
}

PSID UserSid(std::vector<BYTE>& sid) {
  return sid.empty() ? nullptr : static_cast<PSID>(sid.data());
}

bool IsWellKnown(PSID sid, WELL_KNOWN_SID_TYPE type) { return ::IsWellKnownSid(sid, type) != 0; }

bool IsTrusted(PSID sid, PSID user) {
  return (user != nullptr && ::EqualSid(sid, user)) || IsWellKnown(sid, WinLocalSystemSid) ||
         IsWellKnown(sid, WinBuiltinAdministratorsSid) ||
         // These two stand for whoever creates or owns a file inside: the user, for ours.
         IsWellKnown(sid, WinCreatorOwnerSid) || IsWellKnown(sid, WinCreatorOwnerRightsSid);
}

class SecurityInfo {
 public:
  SecurityInfo(const QString& path, SECURITY_INFORMATION what) {
    ok_ = ::GetNamedSecurityInfoW(WidePath(path).c_str(), SE_FILE_OBJECT, what, &owner_, nullptr,
                                  &dacl_, nullptr, &descriptor_) == ERROR_SUCCESS;
  }
  ~SecurityInfo() {
    if (descriptor_ != nullptr) ::LocalFree(descriptor_);
  }
  SecurityInfo(const SecurityInfo&) = delete;
  SecurityInfo& operator=(const SecurityInfo&) = delete;
  bool ok() const { return ok_; }
  PSID owner() const { return owner_; }
  PACL dacl() const { return dacl_; }

 private:
  bool ok_ = false;
  PSID owner_ = nullptr;
  PACL dacl_ = nullptr;
  PSECURITY_DESCRIPTOR descriptor_ = nullptr;
};

// What lets someone put, change or remove a file in a folder, or change who may.
constexpr ACCESS_MASK kChangingRights = FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY | FILE_DELETE_CHILD |
                                        FILE_WRITE_DATA | FILE_APPEND_DATA | DELETE | WRITE_DAC |
                                        WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL;

}  // namespace

bool OwnedByUser(const QString& path) {
  std::vector<BYTE> token_user = UserOfToken();
  const PSID user = UserSid(token_user);
  const SecurityInfo info(path, OWNER_SECURITY_INFORMATION);
  return user != nullptr && info.ok() && info.owner() != nullptr && ::EqualSid(info.owner(), user);
}

bool KeptPrivate(const QString& path) {
  std::vector<BYTE> token_user = UserOfToken();
  const PSID user = UserSid(token_user);
  const SecurityInfo info(path, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION);
  if (user == nullptr || !info.ok() || info.owner() == nullptr) return false;
  if (!IsTrusted(info.owner(), user) || IsWellKnown(info.owner(), WinCreatorOwnerSid)) return false;
  // No access list lets everyone do everything.
  if (info.dacl() == nullptr) return false;
  for (DWORD i = 0; i < info.dacl()->AceCount; ++i) {
    void* entry = nullptr;
    if (!::GetAce(info.dacl(), i, &entry)) return false;
    const auto* header = static_cast<const ACE_HEADER*>(entry);
    // An entry for what is made inside only: ours get access lists of their own.
    if ((header->AceFlags & INHERIT_ONLY_ACE) != 0) continue;
    if (header->AceType != ACCESS_ALLOWED_ACE_TYPE) continue;
    const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(entry);
    const PSID sid = const_cast<DWORD*>(&allowed->SidStart);
    if ((allowed->Mask & kChangingRights) != 0 && !IsTrusted(sid, user)) return false;
  }
  return true;
}

OwnerOnly::OwnerOnly() {
  std::vector<BYTE> token_user = UserOfToken();
  const PSID user = UserSid(token_user);
  LPWSTR sid_text = nullptr;
  if (user == nullptr || !::ConvertSidToStringSidW(user, &sid_text)) return;
  // Owned by the user; a protected list (P: nothing inherited from above) with one entry that
  // gives the user full access here and to everything made inside (OICI).
  const std::wstring sid(sid_text);
  ::LocalFree(sid_text);
  const std::wstring sddl = L"O:" + sid + L"D:P(A;OICI;FA;;;" + sid + L")";
  if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1,
                                                              &descriptor_, nullptr)) {
    descriptor_ = nullptr;
    return;
  }
  attributes_.nLength = sizeof attributes_;
  attributes_.lpSecurityDescriptor = descriptor_;
  attributes_.bInheritHandle = FALSE;
}

OwnerOnly::~OwnerOnly() {
  if (descriptor_ != nullptr) ::LocalFree(descriptor_);
}

}  // namespace halcyra
