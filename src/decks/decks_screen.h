// The screen "Decks": the deck list (new deck with the hero menu, import, edit, delete) and
// the deck editor over the server's catalog (name, hero, count line, pitch histogram, export,
// save, cancel, search and filters, the card palette and the deck box). The deck and its rules
// are DeckRules, the palette's filters PaletteFilters; the widgets here show them and forward
// the player's input.
#pragma once

#include "decks/deck_rules.h"
#include "decks/palette_filters.h"
#include "decks/unsaved_deck.h"
#include "shell/session.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <array>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QScrollArea;
class QSplitter;
class QVBoxLayout;

namespace kestrune {

class CardImages;
class CardPalette;
class CardPreview;
class CardTile;
class DeckPanel;
class FrameLoop;
class ImportDialog;
class Screens;
class Settings;

// The three columns "R", "Y" and "B": a count over a bar that grows upward.
class PitchHistogram : public QWidget {
    Q_OBJECT
public:
    explicit PitchHistogram(QWidget* parent);
    void set_counts(const std::array<qint64, 3>& counts);
    QLabel* count_label(int i) const { return counts_[size_t(i)]; }
    QWidget* bar(int i) const { return bars_[size_t(i)]; }

private:
    std::array<QLabel*, 3> counts_{};
    std::array<QWidget*, 3> bars_{};
};

class Decks : public QWidget {
    Q_OBJECT
public:
    // Bounds on what the server's lists can put on screen.
    static constexpr int MAX_DECK_ROWS = 500;
    static constexpr int MAX_HEROES = 500;
    static constexpr int MAX_CHOICES = 500; // values per filter dropdown
    static constexpr int MAX_STATUS = 2000;
    static constexpr char NOT_CONNECTED[] = "Not connected.";
    static constexpr char OFFLINE[] = "Offline — connect from the menu.";
    static constexpr char LOADING[] = "Loading catalog…";
    static constexpr char NOT_LOADED[] = "Catalog not loaded yet…";
    static constexpr char SAVING[] = "Saving…";
    static constexpr char RECONNECTING[] = "Reconnecting…";
    static constexpr char CONNECTION_LOST[] = "Connection lost — not saved.";
    static constexpr char RESTORED[] = "Unsaved changes restored — Save keeps them, Cancel drops them.";

    Decks(FrameLoop& loop, Screens& screens, Session& session, const Settings& settings, CardImages& images,
          QWidget* parent = nullptr);
    ~Decks() override;

    const decks::DeckRules& rules() const { return rules_; }
    CardPalette* palette() const { return palette_; }
    DeckPanel* deck_panel() const { return deck_panel_; }
    CardPreview* preview() const { return preview_; }
    ImportDialog* import_dialog() const { return import_dialog_; }
    QMenu* hero_menu() const { return hero_menu_; }
    bool editor_showing() const;

    // The card image under a global point for the card preview, or null.
    CardTile* _cell_under(QPoint global) const;
    // A card's image: its `image_path` when that file is shipped, else the card back.
    QImage _tex_for(const com::CardInfo& card) const;

private:
    void _build_list_view(QVBoxLayout* root);
    void _build_editor_view(QVBoxLayout* root);
    void _on_decks(const DeckList& decks);
    void _rebuild_rows();
    void _on_new_deck();
    void _open_stored(const com::Deck& deck);
    // Opens a listed deck, or the edit of it kept unsaved when there is one.
    void _edit_listed(const com::Deck& deck);
    // Once the catalog and the list are in: a new deck kept unsaved in the data folder (from an
    // earlier run) comes back in the editor.
    void _offer_kept_new_deck();
    void _forget_unsaved();
    void _confirm_delete(const com::Deck& deck);
    void _enter_editor();
    void _show_list();
    void _on_save_deck();
    void _on_save_result(bool ok, const QString& error);
    void _open_import_dialog();
    void _on_import_pressed();
    void _on_export_pressed();
    void _rebuild_filters();
    void _render_palette();
    void _render_deck_panel();
    void _redraw();
    void _set_status(const QString& text);
    void _set_edit_status(const QString& text, const QColor& colour);
    // The deck as saving would send it, kept in the session until it is saved or cancelled.
    void _keep_unsaved();
    void _on_cancel();
    void _on_connection_lost();
    void _on_connected();
    void _on_connection_failed();

    FrameLoop& loop_;
    Screens& screens_;
    Session& session_;
    CardImages& images_;
    decks::DeckRules rules_;
    decks::PaletteFilters filters_;
    DeckList _decks;
    CardInfoList palette_catalog_;
    bool decks_pushed_ = false;
    // A save is out and its answer not yet in.
    bool saving_ = false;
    // The connection was lost under this screen: Save connects again first.
    bool lost_ = false;
    // Save was pressed while connecting again: it goes out once connected.
    bool save_when_connected_ = false;
    // The session's unsaved deck is opened in the editor once the catalog is in.
    bool reopen_unsaved_ = false;
    // The unsaved edit on disk, and whether a kept new deck was looked for yet.
    decks::UnsavedDeckFile unsaved_file_;
    bool kept_new_deck_checked_ = false;
    QImage back_;

    QWidget* list_view_ = nullptr;
    QLabel* status_ = nullptr;
    QWidget* rows_ = nullptr;
    QVBoxLayout* rows_layout_ = nullptr;
    QMenu* hero_menu_ = nullptr;
    ImportDialog* import_dialog_ = nullptr;

    QWidget* editor_view_ = nullptr;
    QLineEdit* name_field_ = nullptr;
    QLabel* hero_label_ = nullptr;
    QLabel* count_label_ = nullptr;
    PitchHistogram* histogram_ = nullptr;
    QLabel* edit_status_ = nullptr;
    QLineEdit* search_ = nullptr;
    std::array<QComboBox*, 4> dropdowns_{};
    QPushButton* sort_button_ = nullptr;
    std::array<QComboBox*, 4> comparators_{};
    std::array<QLineEdit*, 4> values_{};
    QSplitter* split_ = nullptr;
    bool split_sized_ = false;
    CardPalette* palette_ = nullptr;
    QScrollArea* deck_scroll_ = nullptr;
    DeckPanel* deck_panel_ = nullptr;
    CardPreview* preview_ = nullptr;
};

} // namespace kestrune
