// Synthesises the program's own sounds into resources/sounds/ as 16-bit mono WAV files:
//   blp   a short bleep (the configuration's sample button)
//   clm   "Calm.": a soft two-note chime
//   zaaz  "Warning.": two buzzing tones, low then high
//   rml   "Alarm.": a fast two-tone siren
//
//   g++ -std=c++20 -O2 RecordSounds.cpp -o record-sounds
//   ./record-sounds <resources folder>
//
// Every sound is made from sine partials and envelopes, so it can be made again at will and comes
// out the same byte for byte.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 22050;
constexpr double kPi = 3.14159265358979323846;

using Samples = std::vector<double>;

Samples Silence(double seconds) {
    return Samples(static_cast<size_t>(seconds * kRate), 0.0);
}

// A tone of the given partials (frequency multiple, amplitude) under an envelope of time.
Samples Tone(double seconds, double frequency,
             const std::vector<std::pair<double, double>>& partials,
             const std::function<double(double)>& envelope) {
    Samples out(static_cast<size_t>(seconds * kRate));
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        double value = 0;
        for (const auto& [multiple, amplitude] : partials)
            value += amplitude * std::sin(2 * kPi * frequency * multiple * t);
        out[i] = value * envelope(t);
    }
    return out;
}

// Attack, then exponential decay.
std::function<double(double)> Bell(double attack, double decay) {
    return [=](double t) { return t < attack ? t / attack : std::exp(-(t - attack) / decay); };
}

// Attack, hold, release over a tone of the given length.
std::function<double(double)> Gate(double length, double attack, double release) {
    return [=](double t) {
        if (t < attack)
            return t / attack;
        if (t > length - release)
            return std::max(0.0, (length - t) / release);
        return 1.0;
    };
}

void Append(Samples& to, const Samples& more) {
    to.insert(to.end(), more.begin(), more.end());
}

// Adds `more` into `to` starting at `seconds`.
void Mix(Samples& to, const Samples& more, double seconds) {
    const size_t start = static_cast<size_t>(seconds * kRate);
    if (to.size() < start + more.size())
        to.resize(start + more.size(), 0.0);
    for (size_t i = 0; i < more.size(); ++i)
        to[start + i] += more[i];
}

Samples Bleep() {
    return Tone(0.14, 1046.5, {{1, 1.0}, {2, 0.15}}, Gate(0.14, 0.005, 0.04));
}

Samples Calm() {
    const std::vector<std::pair<double, double>> bell{
        {1, 1.0}, {2.0, 0.35}, {3.0, 0.12}, {4.2, 0.05}};
    Samples out = Silence(0.02);
    Mix(out, Tone(1.1, 659.25, bell, Bell(0.01, 0.32)), 0.02);
    Mix(out, Tone(1.3, 880.0, bell, Bell(0.01, 0.38)), 0.30);
    return out;
}

Samples Warning() {
    // Odd partials give the tone its reed-like buzz.
    const std::vector<std::pair<double, double>> buzz{
        {1, 1.0}, {3, 0.45}, {5, 0.25}, {7, 0.12}, {9, 0.06}};
    Samples out;
    Append(out, Tone(0.32, 330.0, buzz, Gate(0.32, 0.01, 0.06)));
    Append(out, Silence(0.06));
    Append(out, Tone(0.42, 440.0, buzz, Gate(0.42, 0.01, 0.10)));
    return out;
}

Samples Alarm() {
    const std::vector<std::pair<double, double>> siren{{1, 1.0}, {2, 0.30}, {3, 0.20}};
    Samples out;
    for (int i = 0; i < 6; ++i) {
        const double frequency = i % 2 == 0 ? 988.0 : 740.0;
        Append(out, Tone(0.19, frequency, siren, Gate(0.19, 0.004, 0.02)));
        Append(out, Silence(0.03));
    }
    return out;
}

void Put16(std::string& out, uint16_t value) {
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>(value >> 8));
}

void Put32(std::string& out, uint32_t value) {
    Put16(out, static_cast<uint16_t>(value & 0xFFFF));
    Put16(out, static_cast<uint16_t>(value >> 16));
}

bool WriteWave(const std::string& path, Samples samples, double loudness) {
    double peak = 0;
    for (double s : samples)
        peak = std::max(peak, std::abs(s));
    const double scale = peak > 0 ? loudness * 32767.0 / peak : 0;

    std::string data;
    for (double s : samples)
        Put16(data, static_cast<uint16_t>(static_cast<int16_t>(std::lround(s * scale))));

    std::string out = "RIFF";
    Put32(out, static_cast<uint32_t>(36 + data.size()));
    out += "WAVEfmt ";
    Put32(out, 16);
    Put16(out, 1); // PCM
    Put16(out, 1); // mono
    Put32(out, kRate);
    Put32(out, kRate * 2);
    Put16(out, 2);
    Put16(out, 16);
    out += "data";
    Put32(out, static_cast<uint32_t>(data.size()));
    out += data;

    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const bool written = std::fwrite(out.data(), 1, out.size(), file) == out.size();
    return std::fclose(file) == 0 && written;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <resources folder>\n", argv[0]);
        return 2;
    }
    const std::string folder = std::string(argv[1]) + "/sounds/";
    const struct {
        const char* name;
        Samples samples;
        double loudness;
    } sounds[] = {
        {"blp", Bleep(), 0.5},
        {"clm", Calm(), 0.6},
        {"zaaz", Warning(), 0.6},
        {"rml", Alarm(), 0.7},
    };
    for (const auto& sound : sounds) {
        if (!WriteWave(folder + sound.name + ".wav", sound.samples, sound.loudness)) {
            std::fprintf(stderr, "cannot write %s%s.wav\n", folder.c_str(), sound.name);
            return 1;
        }
    }
    return 0;
}
