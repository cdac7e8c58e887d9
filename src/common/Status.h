#pragma once

#include <QString>
#include <utility>

// How a piece of core work ended: done, failed with a reason, or stopped on
// request. The message is Russian text that a window or the console shows as
// it stands; an Ok status may still carry a message worth showing (for
// example "Задание выполнено"). Only the windows and the console turn a status
// into a message box or an exit code.
class [[nodiscard]] Status {
public:
    enum class Code { Ok, Failed, Cancelled };

    Status() = default;
    static Status Ok(QString message = {}) { return Status(Code::Ok, std::move(message)); }
    static Status Failed(QString message) { return Status(Code::Failed, std::move(message)); }
    static Status Cancelled(QString message = {}) { return Status(Code::Cancelled, std::move(message)); }

    Code code() const { return code_; }
    bool ok() const { return code_ == Code::Ok; }
    bool failed() const { return code_ == Code::Failed; }
    bool cancelled() const { return code_ == Code::Cancelled; }
    const QString& message() const { return message_; }

    // Says at the call that a failure here changes nothing (a rollback after a failure).
    void IgnoreError() const { }

    // The same outcome with a text put in front of the message ("ошибка базы X: " + reason).
    Status Prefixed(const QString& prefix) const { return Status(code_, prefix + message_); }

private:
    Status(Code code, QString message)
        : code_(code)
        , message_(std::move(message))
    {
    }

    Code code_ = Code::Ok;
    QString message_;
};
