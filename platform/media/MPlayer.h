// The media player: opens one video file at a time and plays it in a display panel. The
// window never shows the player itself; the program drives it by its settings and commands.
// Its commands run on the GUI thread (MPlayer.cpp); its devices live on two more threads, one
// that turns decoded frames into pictures and one that stops closed devices (MediaDevice.cpp).
#pragma once

#include <QPointer>
#include <QThread>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/Controls.h"
#include "platform/Forms.h"

class QFileInfo;
class QImage;
class QVideoFrame;

class TMediaPlayer : public QWidget, public TComponent {
    Q_OBJECT
    Q_PROPERTY(QString FileName READ FileName WRITE SetFileName)
    Q_PROPERTY(bool AutoOpen READ AutoOpen WRITE SetAutoOpen)
    Q_PROPERTY(bool Shareable READ Shareable WRITE SetShareable)
    Q_PROPERTY(QString Display READ DisplayReference WRITE SetDisplayReference)
public:
    explicit TMediaPlayer(QWidget* parent = nullptr);
    ~TMediaPlayer() override;

    // A plain setting: the next Open uses it.
    QString FileName() const { return fileName_; }
    void SetFileName(const QString& name) { fileName_ = name; }
    bool AutoOpen() const { return autoOpen_; }
    void SetAutoOpen(bool on) { autoOpen_ = on; }
    bool Shareable() const { return shareable_; }
    void SetShareable(bool on) { shareable_ = on; }
    QWidget* Display() const { return display_; }
    void SetDisplay(QWidget* display) { display_ = display; }

    // Apply to the next command only, which clears them.
    void SetWait(bool wait) { pendingWait_ = wait; }
    void SetNotify(bool notify) { pendingNotify_ = notify; }

    // Closes an open device, then opens FileName (relative names are looked up in the working
    // directory, then in the program's data folder). Unless told not to wait, returns only once
    // the file is open or has failed; meanwhile no user input is handled. Failures throw
    // EMCIDeviceError. The same file, unchanged since it was opened, is not opened anew: its
    // device is stopped and rewound, which is what a close and a new open would give, without
    // waiting for either (a media layer that cannot queue a stop behind a start still under way
    // is waited for until it has stopped); a device that failed since, or a file that changed,
    // is opened afresh.
    void Open();
    // Starts playing from the beginning and returns at once, unless told to wait: then once the
    // video has ended or failed.
    void Play();
    void Close();

    bool IsOpen() const { return device_ != nullptr; }
    bool IsPlaying() const;
    // Milliseconds from the beginning of the open video.
    qint64 Position() const;
    bool HasVideo() const;
    // For tests: the frames that the open video has delivered so far, counted where they
    // arrive from the media layer, before the GUI thread shows them.
    quint64 FramesArrived() const;
    // Runs when a command that asked for notification has completed.
    TNotifyEvent OnNotify;

    // For tests: when set, every open that waits goes on waiting until this returns, as it would
    // for a slow media layer. It is called from inside the wait, while user input is excluded.
    std::function<void()> HoldOpen;

    void ResolveReferences(TForm* owner) override;
    void Loaded() override;

private:
    struct Device;
    struct FrameRelay;
    bool TakeWait(bool byDefault);
    bool TakeNotify(bool byDefault);
    std::unique_ptr<Device> Detach(bool& notify);
    std::unique_ptr<Device> Load(const QFileInfo& file);
    bool Restart(Device& device, const QFileInfo& file);
    void WaitUntilOpen(Device& device);
    void TearDown(std::unique_ptr<Device> device);
    void AttachDisplay();
    void ShowFrame(quint64 serial, const QImage& image, const QVideoFrame& unconverted);
    void Notify();
    [[noreturn]] void Refuse(int error);

    QString fileName_;
    bool autoOpen_ = false;
    bool shareable_ = false;
    QString displayReference_;
    QString DisplayReference() const { return displayReference_; }
    void SetDisplayReference(const QString& name) { displayReference_ = name; }
    QPointer<QWidget> display_;
    std::optional<bool> pendingWait_, pendingNotify_;
    std::unique_ptr<Device> device_;
    // Closed devices not yet deleted: each is deleted once the command that closed it is over,
    // and the destructor deletes those still here.
    std::vector<QPointer<Device>> closedDevices_;
    quint64 serial_ = 0;
    // The frame thread: decoded frames arrive and are converted to pictures here (and on
    // Windows the video's bytes are read here), never waiting for the GUI thread, so a video
    // plays on while a run counts, and stopping a playing video costs nothing.
    QThread frameThread_;
    QObject* frameContext_ = nullptr;
};
