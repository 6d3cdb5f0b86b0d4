#pragma once
#include <QString>

#include <stdexcept>

// How the program's core reports failure: a function returns its result, or
// throws the one error type of its module (StoreError, XlsError, ...), each
// derived from AppError and carrying a text the operator can be shown. Only
// windows turn an error into a message box or a log line.
class AppError : public std::runtime_error {
public:
    explicit AppError(const QString& message) : std::runtime_error(message.toStdString()), message_(message) { }
    const QString& message() const { return message_; }

private:
    QString message_;
};

// The base module's error: a file of the program that cannot be read or written.
class FileError : public AppError {
public:
    using AppError::AppError;
};
