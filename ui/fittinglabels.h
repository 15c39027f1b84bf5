#pragma once

#include <QLabel>

// Labels of the window whose texts are not known in advance, each asking the layouts for what
// keeps it readable without pushing the window off a laptop's screen.

// The notice's text, wrapped: it asks the layouts for the height of all its lines at the width
// it has, so that a long notice is never cut and never squeezes the controls beside it; the
// window grows instead.
class NoticeLabel : public QLabel
{
    Q_OBJECT

public:
    explicit NoticeLabel(QWidget *parent = nullptr);

    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
};

// The event's address on one line: whole while it is of a usual length (and so the text shown
// before there is one), its start only when a file names a longer one, so that no address
// makes the window wider than the screen.
class AddressLabel : public QLabel
{
    Q_OBJECT

public:
    explicit AddressLabel(QWidget *parent = nullptr);

    QSize minimumSizeHint() const override;
};
