#pragma once
#include <QImage>
#include <QString>

namespace qx::shell {

enum class AppPicture { Logo, Login, AboutUs, Excitation };

// A program picture: Images/<name>.png of the data folder when present,
// then the first row of Imgs, then the picture built into the program.
QImage LoadPicture(AppPicture which);

// First start: fills the first Imgs row with the built-in pictures, so the
// list database carries them like every other start-up value.
void EnsureImgsRow();

} // namespace qx::shell
