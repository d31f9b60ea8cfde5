// The screen OpenPacks, titled "Open boosters": choose a set and a number of boosters, ask
// the server to open them, and reveal each returned booster with a left press. Cards show
// by reference with their own foil look and enlarge on hover. It routes nothing itself.
#pragma once

#include "events/pack_rules.h"
#include "events/ref_images.h"
#include "shell/session.h"

#include <QWidget>

#include <vector>

class QComboBox;
class QGridLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QSpinBox;
class QVBoxLayout;

namespace kestrune {

class CardImages;
class CardPreview;
class FrameLoop;
class PackTile;
class Screens;
class Settings;

class OpenPacks : public QWidget {
    Q_OBJECT
public:
    static constexpr int PREVIEW_LAYER = 20;

    OpenPacks(FrameLoop& loop, Screens& screens, Session& session, const Settings& settings, CardImages& images,
              QWidget* parent = nullptr);

    const RefImages& images() const { return images_; }
    CardPreview* preview() const { return preview_; }

protected:
    // The rows wrap at the width of the view, which it has only once shown.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Section {
        std::shared_ptr<com::BoosterPack> pack;
        qsizetype number = 0;
        QWidget* box = nullptr;
        QLabel* header = nullptr;
        QGridLayout* grid = nullptr;
        PackTile* face_down = nullptr;
        std::vector<PackTile*> cards;
        bool revealed = false;
    };

    void _on_open_pressed();
    void _on_boosters_opened(const BoosterPackList& packs);
    void _pack_section(const std::shared_ptr<com::BoosterPack>& pack, qsizetype number);
    void _reveal_pack(size_t section);
    void _clear_sections();
    void _show_request_state();

    Screens& screens_;
    Session& session_;
    RefImages images_;
    OpenRequest request_;

    QComboBox* set_list_ = nullptr;
    QSpinBox* count_box_ = nullptr;
    QPushButton* open_button_ = nullptr;
    QLabel* status_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QVBoxLayout* sections_layout_ = nullptr;
    CardPreview* preview_ = nullptr;
    std::vector<Section> sections_;
    std::vector<PackTile*> tiles_; // every tile that may preview
    int columns_ = 1;
};

} // namespace kestrune
