// The layer under the open social panel: black at 45 % over the whole screen, which stays
// visible but takes no press; a press on it is handed to `on_press` (which shuts the panel).
#pragma once

#include <QWidget>

#include <functional>

namespace kestrune::social {

class DimLayer : public QWidget {
public:
    explicit DimLayer(QWidget* parent);

    std::function<void()> on_press;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
};

} // namespace kestrune::social
