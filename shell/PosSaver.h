// TPosSaver: keeps the place and size of the form owning it in an INI file
// beside the program, section "TPosSave", keys Top, Left, Width, Height.
// Nothing happens by itself: the owner calls LoadPosition and SavePosition.
#pragma once

#include <string>

#include "platform/core/vcl/classes.h"

namespace lumbra {

class TPosSaver : public TComponent {
 public:
  explicit TPosSaver(TComponent* owner);

  // The position file's name, without a directory.
  const std::string& IniName() const { return FIniName; }
  void SetIniName(const std::string& value) { FIniName = value; }

  // Moves and sizes the owner form from the file, one property after the
  // other; a missing or bad value leaves its property as it is. A place off
  // every screen is then brought onto the nearest screen's work area.
  void LoadPosition();
  // Writes the owner form's place and size; a failed write raises
  // EIniFileException "Unable to write to <path>" and the keys after it are
  // not written. Both raise EInvalidCast when the owner isn't a form.
  void SavePosition();
  // The program file's directory (or, when the user can't write there, the
  // user's configuration directory), closing '/' kept, then IniName.
  std::string PositionFilePath() const;

 private:
  std::string FIniName;
};

}  // namespace lumbra
