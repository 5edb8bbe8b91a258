/*
 * Turns a caught exception into a message for the user and shows messages in an error box.
 */
#include "ErrorReport.h"

#include "Errors.h"
#include "Messages.h"

void reportError(QWidget *parent, const QString &message)
{
    Msg::show(parent, message, Msg::Icon::Error);
}

QString currentErrorMessage(std::exception_ptr e)
{
    // Rethrowing recovers the exception's type; std::bad_alloc must be caught before its base
    // std::exception.
    try {
        std::rethrow_exception(e);
    } catch (const AppError &err) {
        return err.message();
    } catch (const std::bad_alloc &) {
        return QStringLiteral("หน่วยความจำไม่พอ");
    } catch (const std::exception &err) {
        return QString::fromLocal8Bit(err.what());
    } catch (...) {
        return QStringLiteral("เกิดข้อผิดพลาดที่ไม่รู้จัก");
    }
}
