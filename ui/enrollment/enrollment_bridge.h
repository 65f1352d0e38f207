/*
 * Gives QML its view of an enrolment session. FaceGuidanceValue supplies names for the guidance
 * values, and EnrollmentBridge exposes the session's values as read-only properties together with
 * start, stop and clearErrorMessage. Most getters read the bridge's last published copy instead of
 * asking the session. poseInstruction is worked out from the current sample count, so it shares
 * sampleCountChanged. requiredSamples is a compile-time constant of the view model.
 */
#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>
#include <string>

#include "enrollment/enrollment_view_model.h"
#include "ui/support/published_property.h"

namespace nivora::ui {

// The guidance for one camera frame as QML names it: FaceGuidanceValue.NoFace … .Valid.
class FaceGuidanceValue : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("FaceGuidanceValue only names the guidance values")

 public:
  // Each name equals the integer of its FaceGuidance member, so the int that the guidance property
  // reports compares directly with these names in QML. The two lists must change together.
  enum Guidance {
    NoFace = static_cast<int>(FaceGuidance::noFace),
    MultipleFaces = static_cast<int>(FaceGuidance::multipleFaces),
    TooSmall = static_cast<int>(FaceGuidance::tooSmall),
    OffCenter = static_cast<int>(FaceGuidance::offCenter),
    PoorQuality = static_cast<int>(FaceGuidance::poorQuality),
    Valid = static_cast<int>(FaceGuidance::valid),
  };
  Q_ENUM(Guidance)
};

// One enrolment session as the enrolment screen sees it. The screen makes one per presentation
// and owns it; the session stops when the bridge goes. Main thread.
class EnrollmentBridge : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("The application bridge makes enrolment sessions")
  Q_PROPERTY(int guidance READ guidance NOTIFY guidanceChanged)
  Q_PROPERTY(bool isComplete READ isComplete NOTIFY isCompleteChanged)
  // Empty when there is none.
  Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorMessageChanged)
  Q_PROPERTY(int sampleCount READ sampleCount NOTIFY sampleCountChanged)
  Q_PROPERTY(QString poseInstruction READ poseInstruction NOTIFY sampleCountChanged)
  Q_PROPERTY(int captureEvent READ captureEvent NOTIFY captureEventChanged)
  Q_PROPERTY(bool isCapturingSample READ isCapturingSample NOTIFY isCapturingSampleChanged)
  Q_PROPERTY(int requiredSamples READ requiredSamples CONSTANT)

 public:
  explicit EnrollmentBridge(std::shared_ptr<EnrollmentViewModel> session, QObject* parent = nullptr);
  ~EnrollmentBridge() override;

  int guidance() const { return guidance_.value(); }
  bool isComplete() const { return isComplete_.value(); }
  QString errorMessage() const { return errorMessage_.value(); }
  int sampleCount() const { return sampleCount_.value(); }
  // Nothing is stored here: the instruction follows from the sample count alone, so it is
  // recomputed on each read and notified through sampleCountChanged.
  QString poseInstruction() const { return QString::fromStdString(EnrollmentViewModel::poseInstruction(sampleCount())); }
  int captureEvent() const { return captureEvent_.value(); }
  bool isCapturingSample() const { return isCapturingSample_.value(); }
  // Static and CONSTANT because it is the same for every session.
  static int requiredSamples() { return EnrollmentViewModel::requiredSamples; }

  Q_INVOKABLE void start() { session_->start(); }
  Q_INVOKABLE void stop() { session_->stop(); }
  Q_INVOKABLE void clearErrorMessage() { session_->clearErrorMessage(); }

  const std::shared_ptr<EnrollmentViewModel>& session() const { return session_; }

 Q_SIGNALS:
  void guidanceChanged();
  void isCompleteChanged();
  void errorMessageChanged();
  void sampleCountChanged();
  void captureEventChanged();
  void isCapturingSampleChanged();

 private:
  // Declared before the published properties, so it is already set when their initializers read
  // from it.
  std::shared_ptr<EnrollmentViewModel> session_;
  // Holds the guidance already converted to the int that FaceGuidanceValue names.
  PublishedProperty<FaceGuidance, int> guidance_;
  PublishedProperty<bool> isComplete_;
  PublishedProperty<std::optional<std::string>, QString> errorMessage_;
  PublishedProperty<int> sampleCount_;
  PublishedProperty<int> captureEvent_;
  PublishedProperty<bool> isCapturingSample_;
};

}  // namespace nivora::ui
