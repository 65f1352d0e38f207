/*
 * Builds dlib's metric-learning ResNet, fills it from a JSON manifest and a flat weights buffer,
 * and turns aligned face chips into descriptors. load first decodes every tensor in the order
 * expectedTensors gives, checking each name, shape and type and the exact byte length of the
 * buffer. It then runs one blank chip through a fresh network so that dlib sizes its parameters.
 * Next it collects the convolution, affine and fully connected layers with ParameterLayers and
 * copies the tensors in: four per convolution, then one for the last layer. describe only runs a
 * forward pass, so it needs a network that load has filled.
 */
#include "platform/vision/face_descriptor_network.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>

#include <dlib/dnn.h>
#include <nlohmann/json.hpp>

namespace nivora::vision {

namespace {

// The network. Residual blocks: conv 3x3 -> affine -> ReLU -> conv 3x3 -> affine, plus the input,
// ReLU. Down blocks start with a stride-2 convolution without padding; their shortcut is a 2x2
// stride-2 average pool of the input, its missing channels (and a conv branch one row or column
// short) counted as zero, which is how dlib adds tensors of different sizes.
template <int N, int Stride, typename Subnet>
using Block = dlib::affine<dlib::con<N, 3, 3, 1, 1, dlib::relu<dlib::affine<dlib::con<N, 3, 3, Stride, Stride, Subnet>>>>>;

// The input is tagged before the block so that add_prev1 can add it unchanged to the block's
// output; both keep N channels and the same size.
template <int N, typename Subnet>
using Residual = dlib::relu<dlib::add_prev1<Block<N, 1, dlib::tag1<Subnet>>>>;

// The block's output is tagged as tag2, and skip1 goes back to the block's input. The average pool
// halves that input, and add_prev2 adds the tagged block output to the pooled shortcut.
template <int N, typename Subnet>
using ResidualDown =
    dlib::relu<dlib::add_prev2<dlib::avg_pool<2, 2, 2, 2, dlib::skip1<dlib::tag2<Block<N, 2, dlib::tag1<Subnet>>>>>>>;

// Short names keep the stack below readable; it reads from the output at the top down to the input
// at the bottom.
template <int N, typename S> using R = Residual<N, S>;
template <int N, typename S> using D = ResidualDown<N, S>;

using Levels =
    D<256,
    R<256, R<256, D<256,
    R<128, R<128, D<128,
    R<64, R<64, R<64, D<64,
    R<32, R<32, R<32,
    dlib::max_pool<3, 3, 2, 2, dlib::relu<dlib::affine<dlib::con<32, 7, 7, 2, 2,
    dlib::input_rgb_image_sized<FaceDescriptorNetwork::chipSide>>>>>>>>>>>>>>>>>>>;

using NetType = dlib::loss_metric<dlib::fc_no_bias<128, dlib::avg_pool_everything<Levels>>>;

// One tensor as the manifest must list it. The shape is compared element by element, so {3, 3, 32,
// 64} does not match {3, 3, 64, 32}.
struct TensorSpec {
  std::string name;
  std::vector<long> shape;
};

// The tensors of the weights file, in its order.
std::vector<TensorSpec> expectedTensors() {
  std::vector<TensorSpec> specs;
  // Each convolution owns four tensors: its filters as [side][side][in][out], its bias, and the
  // per-channel scale and shift of the affine layer that follows it.
  auto conv = [&](const std::string& prefix, long side, long in, long out) {
    specs.push_back({prefix + "/conv/filters", {side, side, in, out}});
    specs.push_back({prefix + "/conv/bias", {out}});
    specs.push_back({prefix + "/scale/weights", {out}});
    specs.push_back({prefix + "/scale/biases", {out}});
  };
  // Two 3x3 convolutions; only the first changes the channel count, for example 32 to 64 in
  // conv64_down.
  auto block = [&](const std::string& name, long in, long out) {
    conv(name + "/conv1", 3, in, out);
    conv(name + "/conv2", 3, out, out);
  };
  // The 7x7 stem reads the 3 RGB channels. One stem plus 14 blocks of two gives 29 convolutions,
  // and 29 x 4 + 1 = 117 tensors.
  conv("conv32_down", 7, 3, 32);
  for (const char* name : {"conv32_1", "conv32_2", "conv32_3"}) block(name, 32, 32);
  block("conv64_down", 32, 64);
  for (const char* name : {"conv64_1", "conv64_2", "conv64_3"}) block(name, 64, 64);
  block("conv128_down", 64, 128);
  for (const char* name : {"conv128_1", "conv128_2"}) block(name, 128, 128);
  block("conv256_down", 128, 256);
  for (const char* name : {"conv256_1", "conv256_2"}) block(name, 256, 256);
  block("conv256_down_out", 256, 256);
  // Maps the 256 pooled features to the 128 descriptor values.
  specs.push_back({"fc", {256, 128}});
  return specs;
}

// Every load failure carries the invalid code and wraps its reason in one sentence for the user.
FaceModelError invalid(const std::string& what) {
  return {make_error_code(FaceModelErrc::invalid), "The face recognition model cannot be used: " + what + "."};
}

// The layers that hold parameters, in the order the input passes through them.
struct ParameterLayers {
  // A convolution's parameter tensor and its dimensions, read back from the layer after the blank
  // pass.
  struct Conv {
    dlib::tensor* params;
    long filters, channels, rows, columns;
  };
  std::vector<Conv> convs;
  std::vector<dlib::affine_*> affines;
  dlib::tensor* fc = nullptr;

  template <long N, long NR, long NC, int SY, int SX, int PY, int PX>
  void operator()(dlib::con_<N, NR, NC, SY, SX, PY, PX>& layer) {
    auto& params = layer.get_layer_params();
    const long filters = layer.num_filters();
    // dlib keeps filters x channels x rows x columns weights, followed by one bias per filter. For
    // the stem, (4736 - 32) / (32 * 7 * 7) = 3 channels.
    const long channels = (static_cast<long>(params.size()) - filters) / (filters * layer.nr() * layer.nc());
    convs.push_back({&params, filters, channels, layer.nr(), layer.nc()});
  }
  // Affine layers are kept whole because their scale and shift are reached through get_gamma and
  // get_beta.
  void operator()(dlib::affine_& layer) { affines.push_back(&layer); }
  // NetType has a single fully connected layer, so one pointer is enough.
  template <unsigned long N, dlib::fc_bias_mode M>
  void operator()(dlib::fc_<N, M>& layer) { fc = &layer.get_layer_params(); }
  // ReLU, pooling, tag, skip, add, input and loss layers have no parameters to fill and are
  // ignored.
  template <typename Other>
  void operator()(Other&) {}
};

// Collects through a pointer: the visitor is copied on its way through dlib.
struct Collect {
  // Points to the one ParameterLayers that load inspects, so every copy of Collect records into
  // it.
  ParameterLayers* layers;
  template <typename Layer>
  void operator()(Layer& layer) const { (*layers)(layer); }
};

}  // namespace

// Holds the dlib network type, which only this file names.
struct FaceDescriptorNetwork::Net {
  NetType net;
};

FaceDescriptorNetwork::FaceDescriptorNetwork(std::unique_ptr<Net> net) : net_(std::move(net)) {}
FaceDescriptorNetwork::~FaceDescriptorNetwork() = default;

std::expected<std::unique_ptr<FaceDescriptorNetwork>, FaceModelError> FaceDescriptorNetwork::load(
    std::string_view manifestText, std::span<const std::uint8_t> weights) {
  // Decode every tensor as the manifest describes it.
  const auto specs = expectedTensors();
  // One float vector per spec, in spec order; the copy loop below consumes them by a running
  // index.
  std::vector<std::vector<float>> tensors;
  try {
    const auto manifest = nlohmann::json::parse(manifestText);
    std::vector<nlohmann::json> entries;
    // The manifest is a list of groups, each with its own weights list; the groups are flattened
    // in their order.
    if (!manifest.is_array()) return std::unexpected(invalid("its manifest is not a list of weight groups"));
    for (const auto& group : manifest) {
      for (const auto& entry : group.at("weights")) entries.push_back(entry);
    }
    if (entries.size() != specs.size()) {
      return std::unexpected(invalid("the manifest lists " + std::to_string(entries.size()) + " tensors where " +
                                     std::to_string(specs.size()) + " are expected"));
    }
    // Tensors are packed back to back with no alignment, so the offset grows by exactly each
    // tensor's byte size.
    std::size_t offset = 0;
    for (std::size_t i = 0; i < specs.size(); ++i) {
      const auto& entry = entries[i];
      const auto name = entry.at("name").get<std::string>();
      const auto shape = entry.at("shape").get<std::vector<long>>();
      // Names and shapes must match the spec exactly, so a manifest for another network fails here
      // before any bytes are read.
      if (name != specs[i].name || shape != specs[i].shape) {
        return std::unexpected(invalid("tensor " + std::to_string(i) + " is " + name + ", not " + specs[i].name +
                                       " of the expected shape"));
      }
      std::size_t count = 1;
      // For example, {3, 3, 32, 64} gives 18432 values.
      for (long side : shape) count *= static_cast<std::size_t>(side);
      std::vector<float> values(count);
      if (entry.contains("quantization")) {
        const auto& quantization = entry.at("quantization");
        if (quantization.at("dtype").get<std::string>() != "uint8") {
          return std::unexpected(invalid("tensor " + name + " has an unknown quantization"));
        }
        const float scale = quantization.at("scale").get<float>();
        const float minimum = quantization.at("min").get<float>();
        if (offset + count > weights.size()) return std::unexpected(invalid("the weights file is too short"));
        // One byte per value; a byte q becomes q * scale + min. With scale 0.01 and min -1, a byte
        // of 200 gives 1.0.
        for (std::size_t j = 0; j < count; ++j) values[j] = weights[offset + j] * scale + minimum;
        offset += count;
      } else {
        if (entry.at("dtype").get<std::string>() != "float32") {
          return std::unexpected(invalid("tensor " + name + " has an unknown type"));
        }
        // Four bytes per value.
        if (offset + 4 * count > weights.size()) return std::unexpected(invalid("the weights file is too short"));
        for (std::size_t j = 0; j < count; ++j) {
          const std::uint8_t* at = weights.data() + offset + 4 * j;
          // Bytes are assembled as little-endian whatever the host's order, so 00 00 80 3F gives
          // the bits 0x3F800000, which is 1.0f.
          const std::uint32_t bits = std::uint32_t{at[0]} | (std::uint32_t{at[1]} << 8) |
                                     (std::uint32_t{at[2]} << 16) | (std::uint32_t{at[3]} << 24);
          values[j] = std::bit_cast<float>(bits);
        }
        offset += 4 * count;
      }
      tensors.push_back(std::move(values));
    }
    // Trailing bytes mean the manifest and the buffer do not belong together.
    if (offset != weights.size()) return std::unexpected(invalid("the weights file is longer than its manifest"));
  } catch (const nlohmann::json::exception& error) {
    // Malformed JSON, missing keys and wrong value types all throw json exceptions and end up
    // here.
    return std::unexpected(invalid(std::string("its manifest cannot be read (") + error.what() + ")"));
  }

  // Build the network; one pass over a blank chip sizes every layer's parameters.
  auto net = std::make_unique<Net>();
  dlib::visit_computational_layers(net->net, [](auto& layer) {
    // A CONV_MODE affine holds one scale and one shift per channel, matching the {out}-sized
    // tensors; the default mode would size them per element.
    if constexpr (std::is_same_v<std::decay_t<decltype(layer)>, dlib::affine_>) layer = dlib::affine_(dlib::CONV_MODE);
  });
  // Only the size matters: the pass lets every layer size its parameters for a 150x150 input, so
  // black pixels serve as well as any.
  dlib::matrix<dlib::rgb_pixel> blank(chipSide, chipSide);
  blank = dlib::rgb_pixel(0, 0, 0);
  net->net(blank);

  ParameterLayers layers;
  dlib::visit_computational_layers(net->net, Collect{&layers});
  // dlib visits from the output towards the input.
  std::reverse(layers.convs.begin(), layers.convs.end());
  std::reverse(layers.affines.begin(), layers.affines.end());
  // 29 convolutions and 29 affines: the stem plus two per block in 14 blocks.
  if (layers.convs.size() != 29 || layers.affines.size() != 29 || !layers.fc) {
    return std::unexpected(invalid("the network does not have the expected layers"));
  }

  // next walks the decoded tensors in manifest order: four per convolution, then the fully
  // connected layer.
  std::size_t next = 0;
  for (std::size_t i = 0; i < layers.convs.size(); ++i) {
    const auto& conv = layers.convs[i];
    const auto& filters = tensors[next++];
    const auto& bias = tensors[next++];
    const auto& scale = tensors[next++];
    const auto& shift = tensors[next++];
    const long rows = conv.rows, columns = conv.columns, in = conv.channels, out = conv.filters;
    // Checked against the layer's own dimensions, so a change to the network cannot write past its
    // parameters.
    if (static_cast<long>(filters.size()) != rows * columns * in * out || static_cast<long>(bias.size()) != out) {
      return std::unexpected(invalid("convolution " + std::to_string(i) + " does not fit the network"));
    }
    // Stored [row][column][in][out]; dlib keeps [out][in][row][column], then the biases.
    float* params = conv.params->host();
    // With in 3, rows and columns 7 and out 32, dlib index 147 (o 1, c 0, r 0, x 0) takes stored
    // index 1.
    for (long o = 0; o < out; ++o)
      for (long c = 0; c < in; ++c)
        for (long r = 0; r < rows; ++r)
          for (long x = 0; x < columns; ++x)
            params[((o * in + c) * rows + r) * columns + x] = filters[((r * columns + x) * in + c) * out + o];
    // The biases follow the filters in the same parameter tensor.
    std::memcpy(params + out * in * rows * columns, bias.data(), bias.size() * sizeof(float));

    // get_gamma and get_beta return views into the affine layer's parameters, so copying into
    // their host memory sets the layer.
    auto gamma = layers.affines[i]->get_gamma();
    auto beta = layers.affines[i]->get_beta();
    if (gamma.size() != scale.size() || beta.size() != shift.size()) {
      return std::unexpected(invalid("scale " + std::to_string(i) + " does not fit the network"));
    }
    std::memcpy(gamma.host(), scale.data(), scale.size() * sizeof(float));
    std::memcpy(beta.host(), shift.data(), shift.size() * sizeof(float));
  }
  // The last decoded tensor, number 117.
  const auto& fc = tensors[next++];
  if (layers.fc->size() != fc.size()) return std::unexpected(invalid("the last layer does not fit the network"));
  // Both are [in][out].
  std::memcpy(layers.fc->host(), fc.data(), fc.size() * sizeof(float));

  // The constructor is private, so std::make_unique cannot reach it.
  return std::unique_ptr<FaceDescriptorNetwork>(new FaceDescriptorNetwork(std::move(net)));
}

std::vector<float> FaceDescriptorNetwork::describe(const dlib::matrix<dlib::rgb_pixel>& chip) {
  // The metric loss yields a 128-row column, which is copied value by value.
  const dlib::matrix<float, 0, 1> descriptor = net_->net(chip);
  return std::vector<float>(descriptor.begin(), descriptor.end());
}

}  // namespace nivora::vision
