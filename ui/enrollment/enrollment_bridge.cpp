/*
 * Wraps an enrolment session for QML. Each of the session's published values is copied into a Qt
 * property with its own change signal, and the session is stopped when the bridge is destroyed.
 */
#include "ui/enrollment/enrollment_bridge.h"

namespace nivora::ui {

namespace {
// A missing error becomes an empty string, which is how QML sees that there is no error to show.
QString text(const std::optional<std::string>& value) { return value ? QString::fromStdString(*value) : QString(); }
}  // namespace

EnrollmentBridge::EnrollmentBridge(std::shared_ptr<EnrollmentViewModel> session, QObject* parent)
    : QObject(parent),
      session_(std::move(session)),
      guidance_(session_->guidance(), [this] { Q_EMIT guidanceChanged(); },
                [](const FaceGuidance& value) { return static_cast<int>(value); }),
      isComplete_(session_->isComplete(), [this] { Q_EMIT isCompleteChanged(); }),
      errorMessage_(session_->errorMessage(), [this] { Q_EMIT errorMessageChanged(); }, text),
      sampleCount_(session_->sampleCount(), [this] { Q_EMIT sampleCountChanged(); }),
      captureEvent_(session_->captureEvent(), [this] { Q_EMIT captureEventChanged(); }),
      isCapturingSample_(session_->isCapturingSample(), [this] { Q_EMIT isCapturingSampleChanged(); }) {}

// The camera goes off with the screen, whatever path it left by.
EnrollmentBridge::~EnrollmentBridge() { session_->stop(); }

}  // namespace nivora::ui
