// The media player's Linux side: Qt's GStreamer backend, held back where Qt 6.4's deadlocks.
#include <gst/gst.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QFile>
#include <QMediaPlayer>
#include <QUrl>
#include <QtGlobal>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/MediaSource.h"

namespace {

// The hold below works around Qt 6.4's GStreamer backend, which builds the pipeline inside
// setSource(); a later Qt is handed the file as Qt means it to be, until someone has seen
// whether it still needs the hold.
#if QT_VERSION < QT_VERSION_CHECK(6, 5, 0)
// Qt 6.4's GStreamer player can deadlock in setSource(). It sets the new pipeline to PAUSED and,
// still on this thread, at once sends flushing seeks, while its streaming threads already read
// the file. Once the decoder exposes its first pad, a streaming thread adds the video output to
// the pipeline, links it and then sets its state (QGstreamerMediaPlayer::connectOutput). A seek
// that comes through the output before that holds the output's state lock and waits for the
// streaming thread to stop; the streaming thread waits for the state lock: both wait for ever
// (from once in a few hundred to once in some ten thousand opens, the busier the machine the
// more often). So the sources of the new pipeline are held back, not one byte read, until
// setSource() has returned: its seeks then find no output and do nothing, and the file is read
// as before once they are done. The hold also notes the pipeline, which the player keeps: it
// silences the pipeline's messages for a restart and tears the pipeline down off the window's
// thread when it is retired.
class SourceHold {
public:
    SourceHold() {
        static std::once_flag hooked;
        std::call_once(hooked, [] {
            g_type_class_ref(GST_TYPE_BIN);  // its signals exist once its class does; kept for good
            g_signal_add_emission_hook(g_signal_lookup("element-added", GST_TYPE_BIN), 0, &ElementAdded, nullptr,
                                       nullptr);
        });
        current_ = this;
    }
    ~SourceHold() {
        current_ = nullptr;
        for (auto [pad, probe] : held_) {
            gst_pad_remove_probe(pad, probe);
            gst_object_unref(pad);
        }
        if (pipeline_ != nullptr) gst_object_unref(pipeline_);
    }
    SourceHold(const SourceHold&) = delete;
    SourceHold& operator=(const SourceHold&) = delete;

    // The pipeline that the held player built, with a reference for the caller.
    GstElement* TakePipeline() { return std::exchange(pipeline_, nullptr); }

private:
    // Runs on whichever thread adds an element to any bin; only the thread inside setSource()
    // has a hold.
    static gboolean ElementAdded(GSignalInvocationHint*, guint count, const GValue* values, gpointer) {
        if (current_ == nullptr || count < 2) return TRUE;
        if (current_->pipeline_ == nullptr) current_->pipeline_ = TopLevel(GST_OBJECT(g_value_get_object(&values[0])));
        auto* element = GST_ELEMENT(g_value_get_object(&values[1]));
        if (GstElementFactory* factory = gst_element_get_factory(element);
            factory != nullptr && g_strcmp0(GST_OBJECT_NAME(factory), "typefind") == 0)
            HoldReadsWhileTyped(element);
        if (!GST_OBJECT_FLAG_IS_SET(element, GST_ELEMENT_FLAG_SOURCE)) return TRUE;
        if (GstPad* pad = gst_element_get_static_pad(element, "src")) {
            const auto probe = gst_pad_add_probe(
                pad, GstPadProbeType(GST_PAD_PROBE_TYPE_BLOCK_DOWNSTREAM | GST_PAD_PROBE_TYPE_SCHEDULING),
                [](GstPad*, GstPadProbeInfo*, gpointer) { return GST_PAD_PROBE_OK; }, nullptr, nullptr);
            current_->held_.emplace_back(pad, probe);
        }
        return TRUE;
    }

    static GstElement* TopLevel(GstObject* object) {
        GstObject* top = GST_OBJECT(gst_object_ref(object));
        while (GstObject* parent = gst_object_get_parent(top)) {
            gst_object_unref(top);
            top = parent;
        }
        if (GST_IS_PIPELINE(top)) return GST_ELEMENT(top);
        gst_object_unref(top);
        return nullptr;
    }

    // GStreamer 1.22's decodebin drops every error of an element it plugs in until it has
    // brought that element up, even when bringing it up succeeds. A demuxer starts reading as
    // soon as it is up, so one that fails on the file's first bytes (a corrupt header) can
    // post its error inside that span: then no error reaches the player, the pipeline never
    // loads, and the open would wait for its deadline. The demuxer reads through the type
    // finder, and decodebin plugs it in from its handler of the type finder's "have-type"; so
    // the reads through the type finder are held from before that handler until after it.
    // (A handler connected while the signal is emitted is not run in that emission: both are
    // connected when the type finder is made.)
    struct TypedHold {
        GstPad* pad = nullptr;
        gulong probe = 0;
    };
    static void HoldReadsWhileTyped(GstElement* typefind) {
        auto* hold = new TypedHold;
        g_signal_connect_data(
            typefind, "have-type", G_CALLBACK(+[](GstElement* element, guint, GstCaps*, gpointer data) {
                auto* hold = static_cast<TypedHold*>(data);
                if (hold->pad != nullptr || (hold->pad = gst_element_get_static_pad(element, "src")) == nullptr) return;
                // Reads only: a type finder that pushes its data does so after the signal, anyway.
                hold->probe = gst_pad_add_probe(hold->pad,
                                                GstPadProbeType(GST_PAD_PROBE_TYPE_BLOCK | GST_PAD_PROBE_TYPE_PULL),
                                                [](GstPad*, GstPadProbeInfo*, gpointer) { return GST_PAD_PROBE_OK; },
                                                nullptr, nullptr);
            }),
            hold, [](gpointer data, GClosure*) { delete static_cast<TypedHold*>(data); }, GConnectFlags(0));
        g_signal_connect_data(
            typefind, "have-type", G_CALLBACK(+[](GstElement*, guint, GstCaps*, gpointer data) {
                auto* hold = static_cast<TypedHold*>(data);
                if (hold->pad == nullptr) return;
                gst_pad_remove_probe(hold->pad, hold->probe);
                gst_object_unref(std::exchange(hold->pad, nullptr));
            }),
            hold, nullptr, G_CONNECT_AFTER);
    }

    static thread_local SourceHold* current_;
    std::vector<std::pair<GstPad*, gulong>> held_;
    GstElement* pipeline_ = nullptr;
};
thread_local SourceHold* SourceHold::current_ = nullptr;

GstElement* SetSourceHeld(QMediaPlayer& player, const QUrl& url) {
    SourceHold hold;
    player.setSource(url);
    return hold.TakePipeline();
}
#else
GstElement* SetSourceHeld(QMediaPlayer& player, const QUrl& url) {
    player.setSource(url);
    return nullptr;
}
#endif

// While it lives, nothing the pipeline says reaches the player: the pipeline's messages are
// dropped as they are posted, and those still queued with them.
class QuietBus {
public:
    explicit QuietBus(GstElement* pipeline) : bus_(pipeline != nullptr ? gst_element_get_bus(pipeline) : nullptr) {
        if (bus_ != nullptr) gst_bus_set_flushing(bus_, TRUE);
    }
    ~QuietBus() {
        if (bus_ == nullptr) return;
        gst_bus_set_flushing(bus_, FALSE);
        gst_object_unref(bus_);
    }
    QuietBus(const QuietBus&) = delete;
    QuietBus& operator=(const QuietBus&) = delete;

private:
    GstBus* bus_;
};

// What tells a file from any other, and from itself after a change: the same device and
// inode, and neither its content nor its metadata changed since (a change time cannot be set
// back, as a modification time can by touch -r, cp -p or rsync -t).
struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = -1;
    timespec modified{}, changed{};

    static FileStamp Of(const QString& path) {
        struct stat st {};
        if (stat(QFile::encodeName(path).constData(), &st) != 0) return {};
        return {st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
    }
    bool operator==(const FileStamp& o) const {
        const auto same = [](const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; };
        return size >= 0 && device == o.device && inode == o.inode && size == o.size && same(modified, o.modified) &&
               same(changed, o.changed);
    }
};
}  // namespace

struct MediaSource::Held {
    GstElement* pipeline = nullptr;  // the player's, with a reference of ours
    FileStamp stamp;
};

MediaSource::MediaSource() : held_(std::make_unique<Held>()) {}

MediaSource::~MediaSource() {
    if (held_->pipeline != nullptr) gst_object_unref(held_->pipeline);
}

void MediaSource::RequireMediaLayer() {}

bool MediaSource::Attach(QMediaPlayer& player, const QString& path, QObject*) {
    held_->stamp = FileStamp::Of(path);
    held_->pipeline = SetSourceHeld(player, QUrl::fromLocalFile(path));
    return true;
}

bool MediaSource::Unchanged(const QString& path) const { return held_->stamp == FileStamp::Of(path); }

void MediaSource::PrepareRestart() {
    // What the ending stream has said and the player has not heard yet (its end, an error) is
    // heard now, before the rewind, and not taken for the rewound stream's.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
}

bool MediaSource::StopAtBeginning(QMediaPlayer& player, int, const std::function<bool()>&) {
    // The stop and the seek end the old stream; what they make it say is dropped. (A stop
    // that meets a frame on its way to the sink makes the stream report "Internal data
    // stream error"; the seek after it starts the stream anew.)
    const QuietBus quiet(held_->pipeline);
    if (player.playbackState() != QMediaPlayer::StoppedState) player.stop();
    else if (player.mediaStatus() == QMediaPlayer::EndOfMedia || player.position() != 0) player.setPosition(0);
    return true;
}

void MediaSource::Silence() {
    // An end, for one, would have the player stop the pipeline on the window's thread while it
    // is torn down elsewhere.
    if (held_->pipeline != nullptr) {
        GstBus* bus = gst_element_get_bus(held_->pipeline);
        gst_bus_set_flushing(bus, TRUE);
        gst_object_unref(bus);
    }
}

bool MediaSource::StopsAside() const { return held_->pipeline != nullptr; }

void MediaSource::StopAside() {
    // Stopping a pipeline waits for its streaming threads, up to a second or so when one is
    // stuck in the video sink; that wait is the retire thread's. Qt's player, deleted on the
    // window's thread afterwards, then finds its pipeline stopped and does not wait.
    gst_element_set_state(held_->pipeline, GST_STATE_NULL);
}
