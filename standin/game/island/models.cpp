/*
 * Generates the island's geometry and textures from formulas, with no data files. One MeshBuilder
 * appends every model to a single vertex buffer, and Take() marks where each ends, so a Mesh is
 * just a first vertex and a count. Ground, trees and buildings share one run as the land. The
 * builder's sunlight carries over from one model to the next, which makes the order in
 * BuildModels() matter.
 */
#include "standin/game/island/models.h"

#include "standin/game/island/terrain.h"

namespace game::island {
namespace {

// Sizes the shared buffer, and the packer doesn't check it. The ground can take up to 52 * 52 * 6
// = 16,224 vertices and each tree that is kept takes 54, so weigh any change to the cells, the
// trees or their height limits against this.
constexpr uint32_t kMostVertices = 20'000;
constexpr Vec3 kChalk = {0.98f, 0.96f, 0.92f};
constexpr Vec3 kBrick = {0.85f, 0.20f, 0.16f};
constexpr Vec3 kTimber = {0.42f, 0.26f, 0.16f};
constexpr Vec3 kLamp = {1.0f, 0.88f, 0.50f};

// Flat-shaded triangles, clockwise from outside.
class MeshBuilder {
 public:
  explicit MeshBuilder(VertexPacker out) : out_(out) {}

  void SetSunlight(float sunlight) { sunlight_ = sunlight; }

  // Writes 12 + 4 + 4 = 20 bytes, and Take() depends on kVertexBytes being the same. Colours and
  // alpha must lie in 0 to 1, as the packer wraps larger values: 1.2 becomes code 306 and is
  // stored as 50.
  void Vertex(Vec3 at, Vec3 normal, Vec3 color, float alpha) {
    out_.Put(VertexType::kFloat3, at.x, at.y, at.z);
    out_.Put(VertexType::kDec3N, normal.x, normal.y, normal.z);
    out_.Put(VertexType::kColor, color.x, color.y, color.z, alpha);
  }

  // All three corners get the face's own normal, which is what makes the shading flat. The corners
  // must not lie on one line, or there is no normal to find.
  void Triangle(Vec3 a, Vec3 b, Vec3 c, Vec3 color) {
    const Vec3 normal = Normalize(Cross(b - a, c - a));
    const Vec3 corners[] = {a, b, c};
    for (const Vec3& corner : corners) Vertex(corner, normal, color, sunlight_);
  }

  // Two triangles of opposite winding, so that a thin sail has a front and a normal on either
  // side.
  void Sheet(Vec3 a, Vec3 b, Vec3 c, Vec3 color) {
    Triangle(a, b, c, color);
    Triangle(a, c, b, color);
  }

  // The sides of an upright cone, or of a slice of one.
  void Cone(Vec3 foot, float height, float foot_radius, float top_radius, uint32_t sides,
            Vec3 color) {
    const Vec3 top = foot + kUp * height;
    const float step = kTurn / static_cast<float>(sides);
    // The half step puts corners on both sides of heading 0: with four sides they are at 45, 135,
    // 225 and 315 degrees, so a wall faces heading 0 and not an edge. The ends stay open.
    for (uint32_t side = 0; side < sides; ++side) {
      const Vec3 from = Heading(step * (static_cast<float>(side) + 0.5f));
      const Vec3 to = Heading(step * (static_cast<float>(side) + 1.5f));
      // A radius of 0 shrinks one triangle of the side to a line, so it is left out. A pointed
      // cone therefore costs three vertices a side and a slice six.
      if (foot_radius > 0) {
        Triangle(foot + from * foot_radius, foot + to * foot_radius, top + to * top_radius, color);
      }
      if (top_radius > 0) {
        Triangle(foot + from * foot_radius, top + to * top_radius, top + from * top_radius, color);
      }
    }
  }

  // What was added since the last call.
  Mesh Take() {
    const uint32_t first = taken_;
    taken_ = out_.BytesWritten() / kVertexBytes;
    return {first, taken_ - first};
  }

 private:
  VertexPacker out_;
  uint32_t taken_ = 0;
  // Stays in force until it is set again, and goes into the alpha of every Triangle().
  float sunlight_ = 1;
};

void AddGroundTriangle(MeshBuilder& mesh, Vec3 a, Vec3 b, Vec3 c, float shade) {
  // The sea lies at height 0. A triangle with even one corner at or above it is kept, so the beach
  // runs on under the water and leaves no gap at the shore.
  if (a.y < 0 && b.y < 0 && c.y < 0) return;
  const Vec3 centre = (a + b + c) * (1.0f / 3);
  mesh.SetSunlight(Sunlight(centre));
  mesh.Triangle(a, b, c, GroundColor(centre.y, Normalize(Cross(b - a, c - a)).y) * shade);
}

void AddGround(MeshBuilder& mesh) {
  constexpr uint32_t kCells = 52;
  // Depends on the column and row alone, so neighbouring cells get exactly the same point and the
  // ground has no cracks. For Random values from 0 to 1 the shift is at most 0.6 of a cell, so
  // neighbouring corners can't change places.
  const auto corner = [](uint32_t column, uint32_t row) {
    const float x = static_cast<float>(column) + 0.6f * Random(column, row);
    const float z = static_cast<float>(row) + 0.6f * Random(row, column + kCells);
    return Ground(Vec3{2 * x / kCells - 1, 0, 2 * z / kCells - 1} * kHalfExtent);
  };
  for (uint32_t row = 0; row < kCells; ++row) {
    for (uint32_t column = 0; column < kCells; ++column) {
      const Vec3 near = corner(column, row), far = corner(column + 1, row + 1);
      const float shade = Mix(0.92f, 1, Random(column + 99, row));
      AddGroundTriangle(mesh, near, corner(column, row + 1), far, shade);
      AddGroundTriangle(mesh, near, far, corner(column + 1, row), shade);
    }
  }
}

constexpr Vec3 kCottages[] = {{5, 0, -9}, {8.5f, 0, -6.5f}, {1.5f, 0, -11}};

// Measured on the level, hence the cleared height. A roof reaches 1.55 and the widest tree 0.9 *
// 1.15, about 1.04, so a distance of 3 keeps them apart.
bool NearBuilding(Vec3 at) {
  at.y = 0;
  for (const Vec3& cottage : kCottages) {
    if (Length(at - cottage) < 3) return true;
  }
  return Length(at - kLighthouse) < 4;
}

void AddTrees(MeshBuilder& mesh) {
  constexpr Vec3 kSpruce = {0.10f, 0.36f, 0.24f}, kFir = {0.28f, 0.52f, 0.20f};
  constexpr Vec3 kLarch = {0.88f, 0.52f, 0.16f};
  for (uint32_t tree = 0; tree < 800; ++tree) {
    const Vec3 foot =
        Ground(Vec3{2 * Random(tree, 1) - 1, 0, 2 * Random(tree, 2) - 1} * kHalfExtent);
    // Places under water, on the beach, high up or beside a building are dropped and not replaced,
    // so 800 is the number of tries.
    if (foot.y < 0.8f || foot.y > 5.5f || NearBuilding(foot)) continue;
    const float size = Mix(0.65f, 1.15f, Random(tree, 3));
    const Vec3 color = tree % 7 == 0 ? kLarch : Mix(kSpruce, kFir, Random(tree, 4));
    mesh.SetSunlight(Sunlight(foot + kUp * size));
    // The trunk starts below the ground to hide its open end on a slope. Its top, at size - 0.3,
    // must reach the crown's foot at half the size, which holds for sizes from 0.6; the smallest
    // is 0.65.
    mesh.Cone(foot - kUp * 0.3f, size, 0.14f, 0.14f, 3, kTimber);
    mesh.Cone(foot + kUp * (0.5f * size), 1.7f * size, 0.9f * size, 0, 6, color);
    mesh.Cone(foot + kUp * (1.4f * size), 1.5f * size, 0.62f * size, 0, 6, color);
  }
}

void AddBuildings(MeshBuilder& mesh) {
  mesh.SetSunlight(1);
  for (const Vec3& cottage : kCottages) {
    // The walls begin 1 below the ground and end 1.2 above it, just where the wider roof starts.
    mesh.Cone(Ground(cottage) - kUp, 2.2f, 1.2f, 1.2f, 4, kChalk);
    mesh.Cone(Ground(cottage) + kUp * 1.2f, 1.1f, 1.55f, 0, 4, kBrick);
  }

  const Vec3 foot = Ground(kLighthouse);
  for (int band = 0; band < 5; ++band) {
    const auto level = static_cast<float>(band);
    // Each band's top radius is the next one's foot radius, 1.18 after the first, so the tower
    // tapers without steps. The last band ends 1.5 * 4 - 1.2 + 1.5 = 6.3 above the foot.
    mesh.Cone(foot + kUp * (1.5f * level - 1.2f), 1.5f, 1.3f - 0.12f * level, 1.18f - 0.12f * level,
              10, band % 2 ? kBrick : kChalk);
  }
  const Vec3 lamp = foot + kUp * kLampHeight;
  mesh.Cone(lamp - kUp * 0.8f, 0.3f, 0.7f, 1.1f, 10, kTimber);
  // Almost flat, this cone serves as the gallery's floor, since the slice below it has no top.
  mesh.Cone(lamp - kUp * 0.5f, 0.1f, 1.1f, 0, 10, kTimber);
  mesh.Cone(lamp - kUp * 0.5f, 1, 0.55f, 0.55f, 10, kLamp);
  mesh.Cone(lamp + kUp * 0.5f, 0.9f, 0.9f, 0, 10, kBrick);
}

// It sails towards +Z.
Mesh BuildBoat(MeshBuilder& mesh) {
  constexpr Vec3 kBow = {0, 0.7f, 2.3f}, kKeel = {0, -0.7f, 0};
  // Runs clockwise seen from above and repeats the bow at the end, so that the fifth side closes
  // the hull without a special case.
  constexpr Vec3 kRail[] = {
      kBow, {0.8f, 0.5f, 0.3f}, {0.6f, 0.5f, -1.7f}, {-0.6f, 0.5f, -1.7f}, {-0.8f, 0.5f, 0.3f},
      kBow};
  for (uint32_t i = 0; i < 5; ++i) {
    mesh.Triangle(kRail[i], kKeel, kRail[i + 1], kBrick);
    mesh.Triangle(kRail[i], kRail[i + 1], kUp * 0.45f, {0.85f, 0.66f, 0.42f});
  }
  mesh.Cone({0, 0.4f, 0.3f}, 4.4f, 0.07f, 0.04f, 4, kTimber);
  mesh.Sheet({0, 0.9f, 0.25f}, {0, 4.7f, 0.25f}, {0.6f, 1.0f, -1.8f}, kChalk);
  mesh.Sheet({0.3f, 0.9f, 0.45f}, {0, 4.1f, 0.4f}, kBow, kLamp);
  return mesh.Take();
}

Mesh BuildCrystal(MeshBuilder& mesh) {
  constexpr Vec3 kIce = {0.30f, 0.85f, 0.95f};
  // Both halves have five sides and a radius of 0.5 at height 0, so their rings meet. The lower
  // one is darker.
  mesh.Cone(kUp * -0.8f, 0.8f, 0, 0.5f, 5, kIce * 0.8f);
  mesh.Cone({}, 0.8f, 0.5f, 0, 5, kIce);
  return mesh.Take();
}

// Two cones of light that fade with the distance from the lamp.
Mesh BuildBeam(MeshBuilder& mesh) {
  constexpr uint32_t kSides = 8;
  for (uint32_t side = 0; side < 2 * kSides; ++side) {
    mesh.Vertex({}, kUp, kLamp, 0.16f);
    // The first eight sides open towards +Z and the rest towards -Z. The end is chosen by side and
    // not by edge, so side 7 closes its ring at edge 8, a whole turn, still at +20.
    for (uint32_t edge = side; edge < side + 2; ++edge) {
      const float angle = kTurn * static_cast<float>(edge) / kSides;
      mesh.Vertex({1.8f * Sin(angle), 1.8f * Cos(angle), side < kSides ? 20.f : -20.f}, kUp, kLamp,
                  0);
    }
  }
  return mesh.Take();
}

Mesh BuildSky(MeshBuilder& mesh) {
  // One triangle covers the whole square from -1 to 1: its long edge passes exactly through the
  // corner (1, 1).
  mesh.Triangle({-1, -1, 0}, {-1, 3, 0}, {3, -1, 0}, {});
  return mesh.Take();
}

Mesh BuildSea(MeshBuilder& mesh) {
  constexpr float kFar = 3000;
  constexpr Vec3 kCorners[] = {
      {-kFar, 0, -kFar}, {-kFar, 0, kFar}, {kFar, 0, kFar}, {kFar, 0, -kFar}};
  for (const Vec3& corner : kCorners) mesh.Vertex(corner, kUp, {}, 1);
  return mesh.Take();
}

uint32_t Texel(Vec3 color, float alpha) {
  // Clamping comes first because a negative float has no defined conversion to unsigned. The
  // result is cut off, not rounded: 0.5 gives 127.
  const auto code = [](float value) { return static_cast<uint32_t>(Clamp(value, 0, 1) * 255); };
  return Texel8888(code(color.x), code(color.y), code(color.z), code(alpha));
}

Texture BuildNoise(Direct3D& d3d) {
  constexpr uint32_t kSide = 128, kLevels = 8;
  const Texture texture = d3d.CreateTexture({.width = kSide,
                                             .height = kSide,
                                             .levels = kLevels,
                                             .packed_mips = true,
                                             .filter = Filter::kLinear,
                                             .address = AddressMode::kRepeat});
  // Eight levels take the side from 128 down to 1. At level 2 the side is 32, so the 32-cell
  // octaves are flat; from level 4 all are. The weights of each channel add up to 1, so its mean
  // stays at 0.5 throughout.
  for (uint32_t level = 0; level < kLevels; ++level) {
    const uint32_t side = kSide >> level;
    d3d.Fill(texture, level, [=](uint32_t x, uint32_t y, uint32_t) {
      // An octave that is too fine for the level is left at its mean.
      const auto octave = [&](uint32_t cells, uint32_t seed) {
        if (cells >= side) return 0.5f;
        const float scale = static_cast<float>(cells) / static_cast<float>(side);
        return Noise((static_cast<float>(x) + 0.5f) * scale, (static_cast<float>(y) + 0.5f) * scale,
                     cells, seed);
      };
      return Texel({0.55f * octave(8, 1) + 0.3f * octave(16, 2) + 0.15f * octave(32, 3),
                    0.55f * octave(16, 4) + 0.45f * octave(32, 5),
                    0.55f * octave(16, 6) + 0.45f * octave(32, 7)},
                   1);
    });
  }
  return texture;
}

// North, which is +Z, is at the top.
Texture BuildMap(Direct3D& d3d) {
  constexpr uint32_t kSide = 128;
  const Texture texture =
      d3d.CreateTexture({.width = kSide, .height = kSide, .filter = Filter::kLinear});
  d3d.Fill(texture, 0, [](uint32_t x, uint32_t y, uint32_t) {
    // Gives the texel's centre between -1 and 1: texel 0 is at -0.992 and texel 127 at 0.992.
    const auto along = [](uint32_t texel) { return static_cast<float>(2 * texel + 1) / kSide - 1; };
    const float height = Ground(Vec3{along(x), 0, -along(y)} * kHalfExtent).y;
    const Vec3 color = height < 0 ? Vec3{0.2f, 0.7f, 0.8f} : GroundColor(height, 1);
    // Alpha holds the height: 0.5 at the shore, 0 from 2.2 below it and 1 from 2.2 above, where
    // Texel() clamps.
    return Texel(color, 0.5f + height / 4.4f);
  });
  return texture;
}

}  // namespace

Models BuildModels(Direct3D& d3d) {
  Models models = {.vertices = d3d.CreateVertexBuffer(kMostVertices * kVertexBytes),
                   .sea_indices = d3d.CreateIndexBuffer(8),
                   .noise = BuildNoise(d3d),
                   .map = BuildMap(d3d)};
  MeshBuilder mesh(d3d.Pack(models.vertices.data));
  AddGround(mesh);
  AddTrees(mesh);
  // Must stay the last of the three, as it leaves the sunlight at 1 for the boat, the crystal and
  // the sky. After AddTrees() they would take on the light of the last tree.
  AddBuildings(mesh);
  models.land = mesh.Take();
  models.boat = BuildBoat(mesh);
  models.crystal = BuildCrystal(mesh);
  models.beam = BuildBeam(mesh);
  models.sky = BuildSky(mesh);
  models.sea = BuildSea(mesh);
  // The corners go round the square, and this order makes them zigzag: read as a strip, 0, 1, 3
  // and 1, 3, 2 cover it. The indices count from the sea's own first vertex, so a draw has to add
  // models.sea's start.
  d3d.Pack(models.sea_indices.data).Index16(0).Index16(1).Index16(3).Index16(2);
  return models;
}

}  // namespace game::island
