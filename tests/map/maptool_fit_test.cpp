// maptool fit run as a process: JSON points on standard input, coefficients and quality figures on
// standard output, and its exit codes.

#include "map/core/calibration_fit.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

using nlohmann::json;

// Result of one maptool run: the exit code, and all the text the process wrote to standard output
// and to standard error. exitCode stays -1 when the process did not end through a normal exit, for
// example when a signal killed it.
struct ToolResult
{
    int exitCode = -1;
    std::string out;
    std::string err;
};

#ifdef MAPTOOL_PATH
// Reads a whole file as raw bytes. A file that cannot be opened yields nothing, so the result is
// an empty string.
std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Runs the built tool through the shell. The input is fed from a file, and both output streams are
// caught in files. All three files sit in a temporary folder named after the process id and the
// current test, so parallel test processes never share files. The tool path and the file paths are
// quoted, but args is pasted in bare, so the shell splits it into words: "fit points.json" reaches
// the tool as two arguments.
ToolResult runMaptool(const std::string& args, const std::string& input)
{
    const auto dir = std::filesystem::temp_directory_path()
        / ("maptool_fit_" + std::to_string(::getpid()) + "_" + testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir);
    {
        // This stream closes at the end of its block, which flushes the input to disk before the
        // tool starts reading it.
        std::ofstream in(dir / "stdin", std::ios::binary);
        in.write(input.data(), static_cast<std::streamsize>(input.size()));
    }
    const std::string command = std::string("'") + MAPTOOL_PATH + "' " + args + " <'" + (dir / "stdin").string()
        + "' >'" + (dir / "stdout").string() + "' 2>'" + (dir / "stderr").string() + "'";
    // On POSIX, std::system returns a wait status rather than the exit code; WIFEXITED and
    // WEXITSTATUS decode it.
    const int status = std::system(command.c_str());
    ToolResult result;
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = readFile(dir / "stdout");
    result.err = readFile(dir / "stderr");
    std::filesystem::remove_all(dir);
    return result;
}
#endif

// Every test in this fixture is skipped when the tool was not built. In that build run still
// compiles, and it returns an empty ToolResult.
class MaptoolFit : public testing::Test
{
protected:
    void SetUp() override
    {
#ifndef MAPTOOL_PATH
        GTEST_SKIP() << "maptool is not built (BUILD_GUI off)";
#endif
    }
    ToolResult run(const std::string& args, const std::string& input)
    {
#ifdef MAPTOOL_PATH
        return runMaptool(args, input);
#else
        (void)args;
        (void)input;
        return {};
#endif
    }
};

// Four pixel positions, each with the latitude and longitude picked for it. The same text is fed
// to the tool and parsed again below as the expected values.
const char* const FourPoints = R"([{"x":100,"y":200,"lat":55.7,"lon":37.5},{"x":900,"y":250,"lat":55.71,"lon":37.6},
                                  {"x":500,"y":900,"lat":55.6,"lon":37.55},{"x":300,"y":600,"lat":55.64,"lon":37.52}])";

TEST_F(MaptoolFit, PrintsBothTransformsAndTheQualityOfEachPoint)
{
    const ToolResult r = run("fit", FourPoints);
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    const json out = json::parse(r.out);
    // With four points, each printed polynomial has four coefficients, as many as there are
    // points, so the fit passes through every point. The three-point run below gets three
    // coefficients.
    ASSERT_EQ(out["forward"]["x"].size(), 4u);
    ASSERT_EQ(out["reverse"]["lat"].size(), 4u);
    const json points = json::parse(FourPoints);

    // The printed coefficients put every point where it was picked, and back.
    const auto coefficients = [](const json& list) { return list.get<std::vector<double>>(); };
    for (const json& p : points) {
        const double lon = p["lon"], lat = p["lat"], x = p["x"], y = p["y"];
        // The forward polynomials take (lon, lat) and give pixels, checked to 1e-4 pixel. The
        // reverse ones take (x, y) and give degrees, checked to the tighter 1e-9.
        EXPECT_NEAR(drawmap::evaluatePolynomial(coefficients(out["forward"]["x"]), lon, lat), x, 1e-4);
        EXPECT_NEAR(drawmap::evaluatePolynomial(coefficients(out["forward"]["y"]), lon, lat), y, 1e-4);
        EXPECT_NEAR(drawmap::evaluatePolynomial(coefficients(out["reverse"]["lon"]), x, y), lon, 1e-9);
        EXPECT_NEAR(drawmap::evaluatePolynomial(coefficients(out["reverse"]["lat"]), x, y), lat, 1e-9);
    }
    EXPECT_LT(out["rms"].get<double>(), 1e-4);
    ASSERT_EQ(out["points"].size(), 4u);
    for (const json& p : out["points"]) {
        EXPECT_LT(p["residual"].get<double>(), 1e-4);
        // The residuals of an exact fit are near zero, but leave_one_out must still be a number
        // above zero for every point.
        ASSERT_TRUE(p["leave_one_out"].is_number());
        EXPECT_GT(p["leave_one_out"].get<double>(), 0.0);
    }
    EXPECT_FALSE(out.contains("warnings"));

    // Three points: affine, and nothing left over for a leave-one-out error.
    const ToolResult three = run("fit", R"([{"x":100,"y":200,"lat":55.7,"lon":37.5},{"x":900,"y":250,"lat":55.71,"lon":37.6},
                                            {"x":500,"y":900,"lat":55.6,"lon":37.55}])");
    ASSERT_EQ(three.exitCode, 0) << three.out;
    const json affine = json::parse(three.out);
    EXPECT_EQ(affine["forward"]["y"].size(), 3u);
    // With only three points, no entry under "points" has a leave_one_out member.
    for (const json& p : affine["points"])
        EXPECT_FALSE(p.contains("leave_one_out"));
}

// Each bad input must end with exit code 1 and still print a JSON object whose "error" text
// contains the case's reason. The cases are too few or too many points (3 to 6 are accepted), a
// fractional pixel, a missing coordinate, and three pixels on one straight line.
TEST_F(MaptoolFit, BadInputIsExitOneWithAReason)
{
    const struct
    {
        const char* name;
        const char* input;
        const char* reason;   // a part of the error text
    } cases[] = {
        {"not json", "[{", "not JSON"},
        {"not an array", R"({"x":1})", "array"},
        {"two points", R"([{"x":1,"y":2,"lat":55,"lon":37},{"x":3,"y":4,"lat":56,"lon":38}])", "3 to 6"},
        {"seven points", R"([{"x":1,"y":1,"lat":1,"lon":1},{"x":2,"y":1,"lat":1,"lon":1},{"x":3,"y":1,"lat":1,"lon":1},
                             {"x":4,"y":1,"lat":1,"lon":1},{"x":5,"y":1,"lat":1,"lon":1},{"x":6,"y":1,"lat":1,"lon":1},
                             {"x":7,"y":1,"lat":1,"lon":1}])", "3 to 6"},
        {"fractional x", R"([{"x":1.5,"y":2,"lat":55,"lon":37},{"x":3,"y":4,"lat":56,"lon":38},{"x":9,"y":1,"lat":55,"lon":39}])", "whole numbers"},
        {"missing lat", R"([{"x":1,"y":2,"lon":37},{"x":3,"y":4,"lat":56,"lon":38},{"x":9,"y":1,"lat":55,"lon":39}])", "lat and lon"},
        {"collinear", R"([{"x":100,"y":100,"lat":55.8,"lon":37.5},{"x":500,"y":500,"lat":55.8,"lon":37.7},
                          {"x":900,"y":900,"lat":55.7,"lon":37.6}])", "one line of the map"},
    };
    for (const auto& c : cases) {
        const ToolResult r = run("fit", c.input);
        EXPECT_EQ(r.exitCode, 1) << c.name;
        // Parsing without exceptions turns non-JSON output into a discarded value, so the
        // assertion can print the raw text instead of throwing.
        const json out = json::parse(r.out, nullptr, false);
        ASSERT_FALSE(out.is_discarded()) << c.name << ": " << r.out;
        ASSERT_TRUE(out.contains("error")) << c.name;
        EXPECT_NE(out["error"].get<std::string>().find(c.reason), std::string::npos) << c.name << ": " << out["error"];
    }
}

// Input comes only from standard input. Any further word after "fit" is refused with exit code 2
// and a usage line on standard error, and nothing is written to standard output.
TEST_F(MaptoolFit, ArgumentsAreAUsageError)
{
    const ToolResult r = run("fit points.json", FourPoints);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("usage: maptool fit"), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty());
}

} // namespace
