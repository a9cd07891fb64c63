// Readers for the generated content, independent of the generators' own code:
// glTF through tinygltf, PNG through stb_image, WAV parsed by hand.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

namespace bw::tools::test {

// Where the build wrote the content.
std::string AssetPath(const std::string& relative);
// Path of a file a generator writes for the build to process further (the music before encoding).
std::string WorkPath(const std::string& relative);

struct LoadedPrimitive {
    std::vector<glm::vec3> Positions, Normals;
    std::vector<glm::vec2> Uvs;
    std::vector<glm::vec4> Colors;
    std::vector<uint32_t> Indices;
};

struct LoadedMesh {
    std::vector<LoadedPrimitive> Primitives;
    glm::vec3 Min{1e30f}, Max{-1e30f};
    double Volume = 0.0; // signed, summed over primitives
};

// Loads a generated mesh, checking the layout every generated mesh promises
// (one mesh, identity nodes, triangles, float POSITION/NORMAL/TEXCOORD_0 and
// vec4 COLOR_0, integer indices in range); on a broken promise returns nothing
// and sets why.
std::optional<LoadedMesh> LoadMesh(const std::string& path, std::string& why);

// Triangles (by corner positions) whose winding disagrees with their normals.
int MisorientedTriangles(const LoadedPrimitive& p);

// Directed edges (between positions) without a matching reverse edge: 0 for closed, consistently wound solids.
int OpenEdges(const LoadedPrimitive& p);

// Largest distance of any vertex in front of any face plane (0 or less for a convex solid);
// faces too thin to have a well-defined plane in float positions are skipped.
double ConvexityError(const LoadedPrimitive& p);

struct LoadedImage {
    int Width = 0, Height = 0;
    int BitDepth = 0, ColorType = 0; // from the PNG header: 8 and 6 for RGBA8
    std::vector<uint8_t> Rgba;
};

std::optional<LoadedImage> LoadPng(const std::string& path);

struct LoadedWav {
    int Format = 0, Channels = 0, SampleRate = 0, Bits = 0;
    std::vector<float> Samples; // interleaved, -1..1
    double Seconds() const { return Channels ? Samples.size() / double(Channels) / SampleRate : 0.0; }
};

std::optional<LoadedWav> LoadWav(const std::string& path, std::string& why);

// Contents of a file, or nothing.
std::optional<std::string> ReadBytes(const std::string& path);

} // namespace bw::tools::test
