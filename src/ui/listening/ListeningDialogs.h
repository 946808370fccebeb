#pragma once

#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace ui::listening {

// The system dialogs of the listening tab, apart so tests can answer them. Every answer comes back
// later on the UI thread; nothing waits in a nested event loop.
class ListeningDialogs {
public:
    virtual ~ListeningDialogs() = default;

    struct Pick {
        std::optional<QString> path;  // a local file; none when cancelled or failed
        bool failed = false;          // the chooser gave something that can't be opened here
    };
    // Asks for a Health export (ZIP or XML).
    virtual void chooseExport(QWidget* parent, std::function<void(Pick)> done) = 0;
    // The clear confirmation; `answered` gets whether the destructive button was chosen.
    virtual void confirmClear(QWidget* parent, std::function<void(bool)> answered) = 0;
    // The alert "聆听报告" with the message and "好"; `closed` runs however it is closed.
    virtual void showAlert(QWidget* parent, const QString& message, std::function<void()> closed) = 0;
};

// QFileDialog and the kit's window-modal dialogs.
class SystemListeningDialogs final : public ListeningDialogs {
public:
    void chooseExport(QWidget* parent, std::function<void(Pick)> done) override;
    void confirmClear(QWidget* parent, std::function<void(bool)> answered) override;
    void showAlert(QWidget* parent, const QString& message, std::function<void()> closed) override;
};

}  // namespace ui::listening
