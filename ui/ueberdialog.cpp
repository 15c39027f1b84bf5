/*
 * Assembles one HTML page at construction and puts it into a text browser; setupUi has to run
 * first, because it creates that browser.
 */
#include "ui/ueberdialog.h"

#include "app/addresses.h"
#include "app/version.h"
#include "ui_ueberdialog.h"

ueberDialog::ueberDialog(QWidget *parent) : QDialog(parent), ui(new Ui::ueberDialog)
{
    ui->setupUi(this);
    retranslate();
}

ueberDialog::~ueberDialog()
{
    delete ui;
}

void ueberDialog::retranslate()
{
    const QString paragraph = QStringLiteral(
        "<p align=\"%1\" style=\"margin-top:0px; margin-bottom:0px; margin-left:0px; "
        "margin-right:0px;\">%2</p>");
    // Both places marked %1 take the same address, so a single arg fills the link's target and its
    // visible text.
    const QString link = QStringLiteral("<a href=\"%1\"><span style=\"text-decoration: underline; "
                                        "color:#0000ff;\">%1</span></a>")
                             .arg(Addresses::makerSite);

    QString html =
        QStringLiteral("<html><head/><body style=\"font-family:'Segoe UI'; font-size:9pt; "
                       "font-weight:400; font-style:normal; white-space:pre-wrap;\">");
    // The two-argument arg fills both places in one pass, so a "%1" inside the text itself would
    // not be replaced.
    html +=
        paragraph.arg(QStringLiteral("left"),
                      tr("Schnittstelle zwischen Tag Heuer Chronoprinter und den onlineservices "
                         "von DMSB, ADAC und TW-Sportsoft.")
                          .toHtmlEscaped());
    html += paragraph.arg(QStringLiteral("center"),
                          tr("Version %1").arg(QLatin1String(zeitlotseVersion)).toHtmlEscaped());
    html += QStringLiteral("<p align=\"center\" style=\"-qt-paragraph-type:empty; margin-top:0px; "
                           "margin-bottom:0px; margin-left:0px; margin-right:0px;\"><br /></p>");
    // Only the words are escaped; escaping the link as well would show its tags as text.
    html += paragraph.arg(QStringLiteral("center"), tr("mehr unter: ").toHtmlEscaped() + link);
    html += QStringLiteral("</body></html>");
    ui->textBrowser->setHtml(html);
}
