#pragma once

#include <QString>

class QWidget;

// A yes/no question with No as the default, as plain text. Keys typed in the first moment after
// it shows are swallowed: they were meant for the start number field, not as its answer. True
// for Yes.
bool askGuardedQuestion(QWidget *parent, const QString &title, const QString &text);

// The same question with a third way out, a button labelled `other`.
enum class GuardedAnswer { Yes, No, Other };
GuardedAnswer askGuardedQuestion(QWidget *parent, const QString &title, const QString &text,
                                 const QString &other);

// How long after the question shows a key still counts as typed before it.
constexpr int QuestionKeyGuardMs = 600;
