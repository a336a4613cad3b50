// The program's own resources (icons and cursors compiled in under
// ":/lumbra/"). The core is a static library, so the resource data is
// registered explicitly on first use.
#pragma once

#include <QImage>
#include <string>

namespace lumbra {

class TIcon;

// Registers the compiled-in resources; safe to call any number of times.
void InitResources();

// Loads ":/lumbra/<name>.ico" into `icon`; raises as TIcon::LoadFromFile does
// (the current picture stays on error).
void LoadIconResource(TIcon& icon, const std::string& name);
// The picture of ":/lumbra/<name>.ico"; a null image when it is missing or
// not a valid icon.
QImage LoadResourceIcon(const std::string& name);

}  // namespace lumbra
