// The media player: opens one video file at a time and plays it in a display panel. The
// window never shows the player itself; the program drives it by its settings and commands.
// Its commands run on the GUI thread (MPlayer.cpp). Each open makes a stream (VideoStream.h)
// that reads, decodes and times the video on the player's decode thread and hands the
// pictures back to be shown in the panel (Panel.h).
#pragma once

#include <QPointer>
#include <QThread>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/Controls.h"
#include "platform/Forms.h"

#include "platform/media/StartupOpen.h"

class QEventLoop;
class VideoStream;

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

    // Closes an open device, then opens FileName afresh (relative names are looked up in the
    // working directory, then in the program's data folder): the file as it is now, whatever
    // was opened before. Unless told not to wait, returns only once the file is open or has
    // failed; meanwhile no user input is handled. Failures throw EMCIDeviceError.
    void Open();
    // Starts playing from the beginning and returns at once, unless told to wait: then once the
    // video has ended or failed.
    void Play();
    void Close();

    bool IsOpen() const { return device_ != nullptr; }
    bool IsPlaying() const;
    // Milliseconds from the beginning of the open video, where the play has got to.
    qint64 Position() const;
    bool HasVideo() const;
    // For tests: the pictures that the open video has delivered so far, counted where they
    // arrive from the decode thread, before the GUI thread shows them.
    quint64 FramesArrived() const;
    // Runs when a command that asked for notification has completed.
    TNotifyEvent OnNotify;

    // For tests: when set, every open that waits goes on waiting until this returns, as it would
    // for a slow disk. It is called from inside the wait, while user input is excluded.
    std::function<void()> HoldOpen;

    void ResolveReferences(TForm* owner) override;
    void Loaded() override;

private:
    struct Device;
    bool TakeWait(bool byDefault);
    bool TakeNotify(bool byDefault);
    std::unique_ptr<Device> Detach(bool& notify);
    std::unique_ptr<Device> Start(const QString& path);
    void HelperAnswered(std::uint64_t serial, const QString& path, const std::optional<StartupOpen::Verdict>& verdict);
    void WaitUntilOpen(Device& device);
    void Wait(const std::function<bool()>& done, int deadlineMs);
    void TearDown(std::unique_ptr<Device> device);
    void AttachDisplay();
    void Collect(std::uint64_t serial);
    void Post(VideoStream* stream, std::function<void()> command);
    void Notify();

    QString fileName_;
    bool autoOpen_ = false;
    bool shareable_ = false;
    QString displayReference_;
    QString DisplayReference() const { return displayReference_; }
    void SetDisplayReference(const QString& name) { displayReference_ = name; }
    QPointer<QWidget> display_;
    std::optional<bool> pendingWait_, pendingNotify_;
    std::unique_ptr<Device> device_;
    std::uint64_t serial_ = 0;
    // A wait in a command: the loop it runs, and the device being opened that it waits for.
    QEventLoop* waiting_ = nullptr;
    Device* waitingFor_ = nullptr;
    // Streams on the GUI thread let go of and not yet deleted; the destructor deletes those
    // still here.
    std::vector<QPointer<VideoStream>> closed_;
    // Where the streams run: a thread of the player's own, so that a video plays on while a
    // run counts or a handler blocks, unless the layer is built without threads.
    std::unique_ptr<QThread> decodeThread_;
};
