/*
 * Finds each program picture by kind. A table gives each kind its Imgs column, its file name in
 * the data folder's images directory and its built-in resource. LoadPicture hands the column and
 * file to LoadAppImage, or for a kind without a column reads the file directly, and falls back to
 * the resource when that gives nothing. EnsureImgsRow seeds the Imgs table once from the
 * resources.
 */
#include "AppImages.h"
#include "core/DataFolder.h"
#include "core/Database.h"
#include "core/Error.h"

#include <QFile>

namespace qx::shell {

namespace {

struct PictureSource {
    const char *column;
    const char *file;
    const char *resource;
};

PictureSource source(AppPicture which)
{
    switch (which) {
    case AppPicture::Logo: return {"ImgsLogo", "Logo.png", ":/quovix/shell/images/logo.png"};
    case AppPicture::Login: return {"ImgsLogin", "Login.png", ":/quovix/shell/images/login.png"};
    case AppPicture::AboutUs: return {"ImgsAboutUs", "AboutUs.png", ":/quovix/shell/images/aboutus.png"};
    // Excitation has no Imgs column, so it falls through to the entry below with a null column,
    // which LoadPicture reads straight from the file.
    case AppPicture::Excitation: break;
    }
    return {nullptr, "Excitation.png", ":/quovix/shell/images/excitation.png"};
}

QByteArray resourceBytes(const char *path)
{
    QFile f{QString::fromLatin1(path)};
    // A resource that cannot be opened gives empty bytes, which are still inserted.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

QImage LoadPicture(AppPicture which)
{
    const PictureSource src = source(which);
    const QString file = DataFolder::imagesDir() + QLatin1Char('/') + QLatin1String(src.file);
    QImage img;
    if (src.column) {
        try {
            img = LoadAppImage(QLatin1String(src.column), file);
        } catch (const Error &) {
            // A damaged list database must not keep the window from opening.
        }
    } else {
        img.load(file);
    }
    // Any earlier miss, including a swallowed database error, ends at the built-in resource.
    if (img.isNull())
        img.load(QLatin1String(src.resource));
    return img;
}

void EnsureImgsRow()
{
    QSqlDatabase db = DataFolder::listDb();
    // Only an empty table gets a row; an existing row is left as it is.
    if (QueryValue(QStringLiteral("select count(*) from Imgs"), {}, db).toInt() > 0)
        return;
    Query(QStringLiteral("insert into Imgs (ImgsLogo, ImgsLogin, ImgsAboutUs) values (?, ?, ?)"),
          {resourceBytes(source(AppPicture::Logo).resource), resourceBytes(source(AppPicture::Login).resource),
           resourceBytes(source(AppPicture::AboutUs).resource)},
          db);
}

} // namespace qx::shell
