/*
 * Prepares the application: its identity, the resources it embeds, the Czech translations and the
 * style sheet. SetLogReaderIdentity must run before the application object is created;
 * SetUpLogReaderApplication runs after it.
 */
#include "LogReaderApp.h"

#include <QApplication>
#include <QFile>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

static void InitResources()
{
    // Registers both embedded resource collections before any file is loaded from them.
    Q_INIT_RESOURCE(NotaviLogReader);
    Q_INIT_RESOURCE(NotaviLogReaderLib_translations);
}

void SetLogReaderIdentity()
{
    // A default-constructed QSettings takes its storage location from these names, so changing
    // them loses the stored window size and column widths.
    QCoreApplication::setOrganizationName(QStringLiteral("Veltrona"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("veltrona.com"));
    QCoreApplication::setApplicationName(QStringLiteral("Notavi LogReader"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.0.2"));
}

void SetUpLogReaderApplication(QApplication& app)
{
    InitResources();
    // No language setting: Czech wherever a translation exists.
    auto* own = new QTranslator(&app);
    // The translator is parented to the application, so it lives as long as the application. It is
    // installed only when its file loaded.
    if (own->load(QStringLiteral(":/translations/notavilogreader_cs.qm")))
        QCoreApplication::installTranslator(own);

    const QLocale czech(QLocale::Czech, QLocale::CzechRepublic);
    auto* qt = new QTranslator(&app);
    // Tries Qt's own Czech translations from Qt's install path first, then from the "cs" folder
    // beside the executable.
    if (qt->load(czech, QStringLiteral("qt"), QStringLiteral("_"),
                 QLibraryInfo::location(QLibraryInfo::TranslationsPath)) ||
        qt->load(czech, QStringLiteral("qt"), QStringLiteral("_"),
                 QCoreApplication::applicationDirPath() + QStringLiteral("/cs")))
        QCoreApplication::installTranslator(qt);

    // When the style sheet cannot be opened, the program keeps the default look.
    QFile style(QStringLiteral(":/NotaviLogReader/NotaviLogReader.qss"));
    if (style.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = style.readAll();
        app.setStyleSheet(QString::fromLatin1(bytes.constData()));  // up to the first zero byte
    }
}
