#pragma once

#include <QString>

// What a clerk reads when the server or the client library refuses: one table from the error's
// number to a Thai sentence that says what happened and what to check. The library's or the
// server's own words follow on a line of their own, with the number, for the administrator.
namespace ErrorTable {

// Where the failure happened, for the sentence to name.
struct Place
{
    QString host;
    int port = 3306;
    QString socket; // a local server's socket, when the session goes through one
    QString database;
    QString user;
    bool encrypted = false; // the session (or the attempt to open one) used TLS
    // A TCP connection that failed at once, before any timeout: the machine answered and nothing
    // listens at the port (the library's words do not always say so).
    bool refusedAtOnce = false;
};

// What was being done: opening a session, reading, or writing (saving or deleting).
enum class Stage { Connect, Read, Write };

// The message for error `code` with the library's or the server's `words`: the table's sentence,
// then "\n(<code>: <words>)". A number the table does not know gets a general sentence for the
// stage. A refusal raised by the database's own rules (SIGNAL, 1644) is shown as its author wrote it.
QString message(unsigned code, const QString &words, const Place &place, Stage stage);

// Whether the table has a sentence of its own for the number (a number it does not know gets
// the stage's general one).
bool knows(unsigned code);

// The line under a message: "\n(<code>: <words>)".
QString detail(unsigned code, const QString &words);

} // namespace ErrorTable
