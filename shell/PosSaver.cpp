#include "shell/PosSaver.h"

#include <algorithm>

#include "platform/core/kernel/own_process.h"
#include "platform/core/kernel/profile.h"
#include "platform/core/vcl/exceptions.h"
#include "platform/core/vcl/forms.h"
#include "platform/core/vcl/inifiles.h"

namespace lumbra {

namespace {

constexpr const char* kSection = "TPosSave";
constexpr DWORD kProgramPathSize = 4096;

// The four keys in the order they are read and written, each with the
// form's property it keeps.
struct PositionKey {
  const char* name;
  int (TControl::*get)() const;
  void (TControl::*set)(int);
};
constexpr PositionKey kKeys[] = {
    {"Top", &TControl::Top, &TControl::SetTop},
    {"Left", &TControl::Left, &TControl::SetLeft},
    {"Width", &TControl::Width, &TControl::SetWidth},
    {"Height", &TControl::Height, &TControl::SetHeight},
};

TForm& OwnerForm(const TComponent& c) {
  auto* form = dynamic_cast<TForm*>(c.Owner());
  if (!form) throw EInvalidCast(SInvalidCast);
  return *form;
}

}  // namespace

TPosSaver::TPosSaver(TComponent* owner) : TComponent(owner) {}

std::string TPosSaver::PositionFilePath() const {
  char program[kProgramPathSize];
  // A path cut to fit the buffer comes back with the buffer's size.
  const DWORD length = std::min(GetModuleFileNameA(0, program, kProgramPathSize), kProgramPathSize - 1);
  const std::string path(program, length);
  return GetPrivateProfileDirectory(path.substr(0, path.rfind('/') + 1)) + FIniName;
}

void TPosSaver::LoadPosition() {
  TForm& form = OwnerForm(*this);
  const TIniFile ini(PositionFilePath());
  for (const PositionKey& key : kKeys) (form.*key.set)(ini.ReadInteger(kSection, key.name, (form.*key.get)()));
}

void TPosSaver::SavePosition() {
  TForm& form = OwnerForm(*this);
  const TIniFile ini(PositionFilePath());
  for (const PositionKey& key : kKeys) ini.WriteInteger(kSection, key.name, (form.*key.get)());
}

}  // namespace lumbra
