// One view's scene without OpenGL: the fixed nodes Root, Camera, Scene and Object, the
// perspective camera, two directional lights, the light model, linear depth fog and the
// material, with the camera moves of the mouse (turn, zoom, pan), fit, and picking by ray
// casting. Lengths in ångström, angles in degrees where named so, pixels with y downward.
#pragma once

#include "view/scene_node.h"

#include <functional>
#include <memory>

namespace CX
{

struct Camera_3D {
    Vec3 eye{0, 0, 1000};
    Vec3 at;
    // A point: the up direction is up - at.
    Vec3 up{0, 1, 0};
    // Field of view across the smaller side of the window, degrees.
    double fov = 17;
    double hither = 0.1;
    double yon = 500;
    // Width over height.
    double aspect = 1;
};

// A light at infinity, fixed to the viewer: it does not turn with the scene.
struct Directional_light {
    Rgba ambient, diffuse, specular;
    // Toward the light, in eye coordinates.
    Vec3 position;
};

// Linear in the distance from the eye: none before start, all fog colour beyond end.
struct Linear_fog {
    Rgba color;
    double start = 300;
    double end = 400;
};

struct Material {
    Rgba ambient{0.5f, 0.5f, 0.5f, 1}, diffuse{0.6f, 0.6f, 0.6f, 1}, specular{0.7f, 0.7f, 0.7f, 1};
    double specular_exponent = 20;
};

// The node nearest the viewer at a pixel, and the distance from the eye along the ray.
struct Scene_hit {
    Scene_node* node = nullptr;
    double distance = 0;
};

class Scene
{
public:
    // The tree Root, Camera, Scene, Object; the camera at distance 50 from the origin.
    Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    Scene_node& root() { return root_; }
    Scene_node& camera_node() { return camera_node_; }
    Scene_node& scene_node() { return scene_node_; }
    // Shared with the drawings of atoms and bonds, which may outlive the view.
    Scene_node& object_node() { return *object_node_; }
    const Scene_node& object_node() const { return *object_node_; }
    const std::shared_ptr<Scene_node>& shared_object_node() const { return object_node_; }

    // Hears the level of detail of every later eye placement.
    void set_level_of_detail_listener(std::function<void(int)> listener);

    const Camera_3D& camera() const { return camera_; }
    const Directional_light& light(int i) const { return lights_[i]; }
    const Rgba& ambient_light() const { return ambient_light_; }
    const Rgba& background() const { return background_; }
    const Linear_fog& fog() const { return fog_; }
    const Material& material() const { return material_; }

    // The window's size in pixels sets the aspect ratio.
    void set_window_size(int width, int height);
    int width() const { return width_; }
    int height() const { return height_; }

    double camera_distance() const;
    // Moves the eye along its line to that distance (kept above the near plane), places the fog
    // at 0.95 and 1.2 times it and tells the level of detail (int)(80 / sqrt(distance)).
    void set_camera_distance(double distance);
    // Puts a sphere of diameter size around (x, y, z) whole into the view, its outline touching
    // the narrower side, and turns the view about it; false, and nothing changed, when size is 0.
    bool fit_camera(double x, double y, double z, double size);
    // The view along the Z axis again; distance and fitted centre stay.
    void flush_camera();
    // The camera node's rotation becomes rotation·turn.
    void turn_view(const Matrix_4& turn);

    // The mouse moves of the view, from the last pointer position to the new one (pixels).
    // Turn: the arc ball over the normalised positions (x = (2 px - w) / s, y = -(2 py - h) / s,
    // s the smaller side) scaled by 0.6.
    void turn(int x0, int y0, int x1, int y1);
    // Zoom: the distance times dy + 1, dy the normalised upward motion; the factor is kept
    // above 0.05 so that a fast move cannot put the eye on or through the target.
    void zoom(int y0, int y1);
    // Pan: the scene follows the pointer.
    void pan(int dx, int dy);
    // The normalised position of a pixel.
    void normalised(int px, int py, double* x, double* y) const;

    // The motion in model coordinates that a drag of (dx, dy) pixels stands for: -b·u with
    // toward_viewer, else b·v + a·r (u from target to eye, v up, r left; a and b the drag
    // scaled by tan(fov) and the eye distance).
    Vec3 drag_vector(int dx, int dy, bool toward_viewer) const;

    // Object coordinates to eye coordinates: the camera node's placement, then the camera.
    Matrix_4 model_matrix() const { return camera_node_.transform(); }
    Matrix_4 view_matrix() const;
    Matrix_4 projection_matrix() const;
    // Half the field of view across x and y as tangents.
    void half_view_tangents(double* tx, double* ty) const;

    // The pixel (x right, y down) of a point in object coordinates; false behind the eye.
    bool project(const Vec3& point, double* px, double* py) const;
    // The ray through the centre of a pixel, in object coordinates: origin at the eye, unit
    // direction.
    void pick_ray(int px, int py, Vec3* origin, Vec3* direction) const;
    // The nearest node under the object node hit at the pixel: spheres and cylinders by their
    // surfaces, lines within three pixels beyond half their width.
    Scene_hit pick(int px, int py) const;

private:
    void pick_in(Scene_node& node, int px, int py, const Vec3& origin, const Vec3& direction, Scene_hit& best) const;
    double line_hit(const Primitive& primitive, int width, int px, int py, const Vec3& origin) const;

    std::function<void(int)> set_level_of_details_;
    Scene_node root_{"Root"};
    Scene_node camera_node_{"Camera"};
    Scene_node scene_node_{"Scene"};
    std::shared_ptr<Scene_node> object_node_;
    Camera_3D camera_;
    std::array<Directional_light, 2> lights_;
    Rgba ambient_light_{0.15f, 0.15f, 0.15f, 1};
    Rgba background_{0.915f, 0.91875f, 0.88125f, 1};
    Linear_fog fog_;
    Material material_;
    int width_ = 1;
    int height_ = 1;
};

// The level of detail at an eye distance: (int)(80 / sqrt(distance)).
int level_of_detail(double distance);

} // namespace CX
