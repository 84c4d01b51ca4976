# Homebrew formula for orvane, built from a release's source tarball.
#
# At each release, before publishing this file: make the tarball from the release tag,
#   git archive --format=tar.gz --prefix=orvane-X.Y.Z/ -o orvane-X.Y.Z.tar.gz vX.Y.Z
# upload it, and set `url` to where it is downloaded from and `sha256` to the first word of
#   shasum -a 256 orvane-X.Y.Z.tar.gz
# The values below are placeholders (the .invalid address cannot resolve), so the formula
# cannot install anything until they are filled. `brew audit --strict --formula ./orvane.rb`
# checks the result.
class Orvane < Formula
  desc "Command-line companion of the Orvane automations app"
  homepage "https://orvane.invalid/"
  url "https://orvane.invalid/releases/orvane-1.6.1.tar.gz"
  sha256 "0000000000000000000000000000000000000000000000000000000000000000"

  depends_on "cli11" => :build
  depends_on "cmake" => :build
  depends_on "fmt" => :build
  depends_on "howard-hinnant-date" => :build
  depends_on "ninja" => :build
  depends_on "nlohmann-json" => :build
  depends_on "pkgconf" => :build
  depends_on macos: :ventura
  depends_on "utf8proc"

  # macOS's own SQLite; Homebrew's keg-only one elsewhere.
  uses_from_macos "sqlite"

  def install
    # cli11, fmt (used header-only), date and nlohmann-json are headers: needed to build only.
    system "cmake", "-S", ".", "-B", "build", "-G", "Ninja", "-DORVANE_TESTS=OFF", *std_cmake_args
    system "cmake", "--build", "build", "--target", "orvane", "orvane-docs"
    bin.install "build/cli/orvane"
    # Generated at build time from the program's own command tree.
    docs = buildpath/"build/cli/docs"
    man1.install docs/"orvane.1"
    bash_completion.install docs/"orvane.bash" => "orvane"
    zsh_completion.install docs/"_orvane"
    fish_completion.install docs/"orvane.fish"
  end

  test do
    assert_equal "orvane #{version}", shell_output("#{bin}/orvane --version").strip
    # A read against a data folder the app never filled: no database, a clear message, status 1.
    (testpath/"empty").mkpath
    ENV["ORVANE_DATA_DIR"] = testpath/"empty"
    output = shell_output("#{bin}/orvane list 2>&1", 1)
    assert_match "Error: no Orvane data found at #{testpath}/empty/orvane.db", output
    assert_match "Install the Orvane app and launch it once, then try again.", output
  end
end
