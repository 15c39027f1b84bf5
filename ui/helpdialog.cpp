#include "ui/helpdialog.h"

#include "app/addresses.h"
#include "ui_helpdialog.h"

#include <QCoreApplication>

QString windowsGuidePath(const QString &programFolder)
{
    // Qt gives the program folder with forward slashes: "C:/Zeitlotse" becomes
    // "C:\Zeitlotse\anleitung.html". The plain replacement gives the same result on every system,
    // unlike QDir::toNativeSeparators.
    QString path = programFolder + QStringLiteral("/anleitung.html");
    return path.replace(QLatin1Char('/'), QLatin1Char('\\'));
}

QString installedGuidePath()
{
#ifdef Q_OS_WIN
    return windowsGuidePath(QCoreApplication::applicationDirPath());
#else
    return QStringLiteral("/usr/share/doc/zeitlotse/anleitung.html");
#endif
}

HelpDialog::HelpDialog(QWidget *parent) : QDialog(parent), ui(new Ui::HelpDialog)
{
    // Creates the text browser that retranslate writes to, so it has to come first.
    ui->setupUi(this);
    retranslate();
}

HelpDialog::~HelpDialog()
{
    delete ui;
}

void HelpDialog::retranslate()
{
    const QString paragraph = QStringLiteral("<p style=\"margin-top:0px; margin-bottom:0px; "
                                             "margin-left:0px; margin-right:0px;\">%1</p>");
    const auto bold = [&](const QString &text) {
        return paragraph.arg(
            QStringLiteral("<span style=\"font-weight:600;\">%1</span>").arg(text));
    };
    const auto plain = [&](const QString &text) { return paragraph.arg(text.toHtmlEscaped()); };
    const QString link = QStringLiteral("<a href=\"%1\"><span style=\"text-decoration: underline; "
                                        "color:#0000ff;\">%2</span></a>")
                             .arg(Addresses::makerSoftwarePage, Addresses::makerSiteName);

    QString html =
        QStringLiteral("<html><head/><body style=\"font-family:'Segoe UI'; font-size:9pt; "
                       "font-weight:400; font-style:normal; white-space:pre-wrap;\">");
    html += bold(tr("Datei - COM auswählen"));
    html += plain(tr("COM Schnittstelle auswählen an der die Uhr angesteckt ist, Uhr vor Start des "
                     "Programms anstecken und einschalten."));
    html += bold(tr("Datei - Veranstaltungsdaten"));
    html += plain(tr("Beispiel: ") + Addresses::exampleEventAddress);
    html += plain(tr("Server auswählen - ") + Addresses::portalTwSportsoft);
    html += plain(tr("Veranstaltungsname - ") + Addresses::exampleEventDirectory);
    html += plain(tr("API-key - wird vom Veranstalter / Auswerter im onlinesystem festgelegt "));
    html += bold(tr("Datei - Konfiguration laden"));
    html +=
        plain(tr("Der Veranstalter kann fertige Konfigurationsdateien zur Verfügung stellen die "
                 "alle Einstellungen schon beinhalten."));
    html += bold(tr("Datei - Konfiguration speichern"));
    html += plain(tr(" Einstellungen als Konfigurationsdatei speichern"));
    // The keys of the day, none of which takes the keyboard from the start number field.
    html += bold(tr("Tasten"));
    html += plain(tr("Enter - Startnummer und oberste Zeit senden (0 und Enter: oberste Zeit "
                     "löschen)"));
    html += plain(tr("Esc - Hinweis quittieren"));
    html += plain(tr("F1 - Hilfe"));
    html += plain(tr("F2 - Zeit eingeben"));
    html += plain(tr("F3 - letzte gesendete Zeit zurückholen"));
    html += plain(tr("F4 - Uhr verbinden"));
    html += plain(tr("F5 - Sendepuffer senden"));
    html += plain(tr("F8 - WP abschließen"));
    html += plain(tr("Alt+C - COM auswählen, Alt+V - Veranstaltungsdaten"));
    html += plain(tr("Alt+D - Menü Datei, Alt+H - Menü Hilfe"));
    html += paragraph.arg(tr("weitere Infos auf ").toHtmlEscaped() + link);
    html += plain(tr("Anleitung für die Zeitnahme: ") + installedGuidePath());
    html += QStringLiteral("</body></html>");
    ui->textBrowser->setHtml(html);
}
