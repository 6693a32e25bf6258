// The 3-D view of one model: the scene widget whose object node carries the drawings of the
// model's atoms and bonds. Left click picks, right click selects, a right double click inverts
// the selection, Space fits, the arrow keys turn the view, and dragging with both buttons moves
// (Shift, Control) or turns the molecules that hold selected atoms. Panels may take the mouse
// over by installing handlers shared by every view.
#pragma once

#include "view/openrm_widget.h"

class QKeyEvent;
class QMouseEvent;

namespace CX
{

class Angle_unit;
class Model;

class Model_RM_widget : public OpenRMWidget
{
    Q_OBJECT

public:
    class Mouse_handler
    {
    public:
        virtual ~Mouse_handler() = default;
        // True when the handler has dealt with the event, which the view then ignores.
        virtual bool handle(QMouseEvent* event, Model_RM_widget* view) = 0;
    };
    // Shared by every view; installed and removed by panels on the GUI thread.
    static inline Mouse_handler* press_handler = nullptr;
    static inline Mouse_handler* release_handler = nullptr;
    static inline Mouse_handler* double_click_handler = nullptr;
    static inline Mouse_handler* move_handler = nullptr;

    // A press and release farther apart than this (Manhattan distance, pixels) are a drag.
    static constexpr int click_tolerance = 19;

    Model_RM_widget(Model* model, QWidget* parent);

    Model& model() { return *model_; }
    // The centre and diameter (Å) of a sphere around every atom's CPK sphere, centred on their
    // bounding box, with 0.5 Å to spare; the origin and 0 for a model without atoms.
    void model_extent(double* x, double* y, double* z, double* size) const;
    // Hands the level to the drawings of every atom of the model, in all its views.
    void set_level_of_details(int level) override;

public slots:
    void fit_to_screen();
    // Picks the atom or bond drawn at the pixel (x right, y down).
    void pick(int x, int y);
    // Turns of the view about its axes (radians as the angle's value).
    void right_X_view(const CX::Angle_unit& angle);
    void left_X_view(const CX::Angle_unit& angle);
    void right_Y_view(const CX::Angle_unit& angle);
    void left_Y_view(const CX::Angle_unit& angle);
    void right_Z_view(const CX::Angle_unit& angle);
    void left_Z_view(const CX::Angle_unit& angle);

public:
    // The same turns by an angle in radians.
    void turn_view_x(double radians);
    void turn_view_y(double radians);
    void turn_view_z(double radians);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintGL() override;

private:
    // The drawing under the pixel, as its node's name ("Atom", "Bond") and client data.
    struct Drawing_hit {
        const char* name = nullptr;
        void* drawing = nullptr;
    };
    Drawing_hit drawing_at(int x, int y);
    void toggle_selection_at(int x, int y);
    void drag_selected(QMouseEvent* event);
    // Every molecule that holds a selected atom, each once.
    template <class Operation>
    void for_selected_molecules(Operation operation);

    Model* model_;
    Vec3 pending_move_;
};

} // namespace CX
