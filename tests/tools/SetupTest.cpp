#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QString>
#include <gtest/gtest.h>

#include <locale.h>
#include <string>

// The locales scripts/setup.sh makes for the tests.
constexpr const char* kTestLocales[] = {"de_DE", "zh_CN", "zh_TW", "zh_HK", "ja_JP", "ko_KR", "fr_FR"};

// The locales the tests run under are made by the set-up. Debian's locale-gen, which every update of
// the C library runs, removes every locale that /etc/locale.gen does not enable: a locale made only by
// hand would fail those tests, or skip their rows, after the next update.
TEST(Setup, TheTestLocalesAreEnabledForLocaleGen)
{
    QFile list(QStringLiteral("/etc/locale.gen"));
    if (!list.exists()) GTEST_SKIP() << "no /etc/locale.gen: not a Debian system";
    ASSERT_TRUE(list.open(QIODevice::ReadOnly));
    const QString enabled = QString::fromUtf8(list.readAll());
    for (const char* name : kTestLocales) {
        SCOPED_TRACE(name);
        const QRegularExpression line(QStringLiteral("^\\s*%1\\.UTF-8\\s+UTF-8\\s*$").arg(QLatin1String(name)),
                                      QRegularExpression::MultilineOption);
        EXPECT_TRUE(line.match(enabled).hasMatch()) << "scripts/setup.sh enables it in /etc/locale.gen";
        const locale_t made = ::newlocale(LC_ALL_MASK, (std::string(name) + ".UTF-8").c_str(), locale_t(nullptr));
        EXPECT_NE(made, locale_t(nullptr)) << "scripts/setup.sh generates it";
        if (made) ::freelocale(made);
    }
}

namespace {

// The set-up run against a made-up package state: dpkg reads a status file of our own
// (DPKG_ADMINDIR), and apt-get, apt-cache, sudo and id are stand-ins that answer from the row and
// write down every change asked of apt.
struct SetupRow {
    const char* name;
    const char* who;          // root, none (no sudo), asks (sudo wants a password), nopass
    QStringList missing, held;
    QStringList offered;      // "package version [what its new version brings along]"
    QStringList refused;      // packages apt will not install (a dependency is held)
    int exitCode;
    const char* says;         // a pattern the output must hold; "" when it must print nothing
    const char* asks;         // the changes asked of apt, whole; each "<how>: update|install …"
    const char* neverNamed;   // a package no change may name
};

const QString kStubs = QStringLiteral(R"sh(#!/bin/bash
here="$(dirname "$0")/.."
case "$(basename "$0")" in
id) echo "$(cat "$here/uid")" ;;
sudo)
  if [ "$1" = -n ]; then [ "$(cat "$here/sudo")" = nopass ] || exit 1; shift; via=sudo; else via=asks; fi
  [ "$1" = true ] && exit 0
  VIA=$via exec "$@" ;;
apt-cache)
  shift
  for n in "$@"; do
    v=$(awk -v n="$n" '$1 == n {print $2}' "$here/offered")
    printf '%s:\n  Installed: 1\n  Candidate: %s\n' "$n" "${v:-1}"
  done ;;
apt-get)
  sim=0 only="" bysource=1 names=() skip=0
  for a in "$@"; do
    if [ $skip = 1 ]; then skip=0; [ "$a" = APT::Get::Upgrade-By-Source-Package=false ] && bysource=0; continue; fi
    case "$a" in
      -s) sim=1 ;;
      -o) skip=1 ;;
      --only-upgrade) only="--only-upgrade " ;;
      -*) ;;
      *) names+=("$a") ;;
    esac
  done
  if [ $sim = 0 ]; then
    words="${names[*]}"; [ $bysource = 1 ] && [ "${names[0]}" = install ] && words="$words (by source)"
    echo "${VIA:-root}: ${words/install /install $only}" >>"$here/calls"
    exit 0
  fi
  for n in "${names[@]:1}"; do
    if grep -qx "$n" "$here/refused"; then
      printf 'The following packages have unmet dependencies:\n %s : Depends: libheld (= 2) but 1 is to be installed\nE: Unmet dependencies.\n' "$n"
      exit 100
    fi
    if grep -qx "$n" "$here/held"; then
      echo "E: Held packages were changed and -y was used without --allow-change-held-packages."
      exit 100
    fi
    line=$(grep "^$n " "$here/offered") || continue
    read -r _ v along <<<"$line"
    if grep -qx "$n" "$here/missing"; then echo "Inst $n ($v Debian:12/stable [all])"
    else echo "Inst $n [1] ($v Debian:12/stable [all])"; fi
    [ -n "$along" ] && echo "Inst $along [1] ($v Debian:12/stable [all])"
  done
  exit 0 ;;
esac
)sh");

// Every program of the system but its own sudo.
void linkSystemPrograms(const QString& into)
{
    for (const char* folder : {"/usr/local/bin", "/usr/bin", "/bin", "/usr/sbin", "/sbin"})
        for (const QFileInfo& f : QDir(QLatin1String(folder)).entryInfoList(QDir::Files | QDir::System)) {
            const QString at = into + QLatin1Char('/') + f.fileName();
            if (f.fileName() != QLatin1String("sudo") && !QFileInfo::exists(at)) QFile::link(f.absoluteFilePath(), at);
        }
}

QString runSetup(const QString& script, const QStringList& listed, const QString& system, const SetupRow& row,
                 QTemporaryDir& dir, int& exitCode)
{
    const QString d = dir.path();
    QDir().mkpath(d + QStringLiteral("/bin"));
    QDir().mkpath(d + QStringLiteral("/dpkg/updates"));
    auto write = [&](const QString& name, const QString& text) {
        QFile f(d + QLatin1Char('/') + name);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.toUtf8());
    };
    QString status;
    for (const QString& p : listed) {
        if (row.missing.contains(p)) continue;
        status += QStringLiteral("Package: %1\nStatus: %2 ok installed\nPriority: optional\nVersion: 1\n"
                                 "Architecture: all\nMaintainer: t <t@t>\nDescription: t\n\n")
                      .arg(p, row.held.contains(p) ? QStringLiteral("hold") : QStringLiteral("install"));
    }
    write(QStringLiteral("dpkg/status"), status);
    write(QStringLiteral("offered"), row.offered.join(QLatin1Char('\n')) + QLatin1Char('\n'));
    write(QStringLiteral("missing"), row.missing.join(QLatin1Char('\n')) + QLatin1Char('\n'));
    write(QStringLiteral("held"), row.held.join(QLatin1Char('\n')) + QLatin1Char('\n'));
    write(QStringLiteral("refused"), row.refused.join(QLatin1Char('\n')) + QLatin1Char('\n'));
    const QString who = QLatin1String(row.who);
    write(QStringLiteral("uid"), who == QLatin1String("root") ? QStringLiteral("0\n") : QStringLiteral("1000\n"));
    write(QStringLiteral("sudo"), who + QLatin1Char('\n'));
    write(QStringLiteral("calls"), QString());
    write(QStringLiteral("bin/stub"), kStubs);
    QFile::setPermissions(d + QStringLiteral("/bin/stub"), QFile::ReadOwner | QFile::ExeOwner);
    QStringList stubs{QStringLiteral("id"), QStringLiteral("apt-get"), QStringLiteral("apt-cache")};
    if (who != QLatin1String("none")) stubs << QStringLiteral("sudo");
    for (const QString& s : stubs) QFile::link(d + QStringLiteral("/bin/stub"), d + QStringLiteral("/bin/") + s);

    QProcess p;
    QProcessEnvironment env;
    env.insert(QStringLiteral("PATH"), d + QStringLiteral("/bin:") + system);
    env.insert(QStringLiteral("HOME"), d);
    env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    env.insert(QStringLiteral("DPKG_ADMINDIR"), d + QStringLiteral("/dpkg"));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("/bin/bash"), {script});
    p.closeWriteChannel();
    EXPECT_TRUE(p.waitForFinished(120000));
    exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromUtf8(p.readAll());
}

}  // namespace

// Every user gets a build: only a missing package stops it, only what asks nothing upgrades, a hold is
// never touched, and apt is never asked to change more than the list and what its new versions need.
TEST(Setup, ChangesOnlyWhatItNamesAndOnlyWhereItMay)
{
    const QString script = QStringLiteral(KESTROVA_FIXTURES "/../../scripts/setup.sh");
    QFile list(QStringLiteral("/etc/locale.gen"));
    if (!list.open(QIODevice::ReadOnly)) GTEST_SKIP() << "no /etc/locale.gen: not a Debian system";
    const QString enabled = QString::fromUtf8(list.readAll());
    for (const char* name : kTestLocales) {
        const locale_t made = ::newlocale(LC_ALL_MASK, (std::string(name) + ".UTF-8").c_str(), locale_t(nullptr));
        if (made) ::freelocale(made);
        // Without them the set-up would go on to make the locales, which is not what these rows are about.
        if (!made || !enabled.contains(QLatin1String(name) + QStringLiteral(".UTF-8 UTF-8")))
            GTEST_SKIP() << "the test locales are not made here";
    }
    QFile source(script);
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(source.readAll());
    const auto start = text.indexOf(QStringLiteral("packages=(")) + 10;
    QString block = text.mid(start, text.indexOf(QLatin1Char(')'), start) - start);
    const QStringList listed = block.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    ASSERT_TRUE(listed.contains(QStringLiteral("libexpat1-dev")) && listed.contains(QStringLiteral("poppler-utils")));

    const QString expat = QStringLiteral("libexpat1-dev 2 libexpat1");
    const SetupRow rows[] = {
        {"up to date", "root", {}, {}, {}, {}, 0, "", "", nullptr},
        {"outdated, no sudo", "none", {}, {}, {expat}, {}, 0,
         "^setup: newer versions offered of: libexpat1-dev; building with the versions installed \\(to upgrade "
         "them, as root: apt-get install --only-upgrade -o APT::Get::Upgrade-By-Source-Package=false libexpat1-dev\\)\n$",
         "", nullptr},
        {"outdated, sudo asks", "asks", {}, {}, {expat}, {}, 0,
         "^setup: newer versions offered of: libexpat1-dev;.*run: sudo apt-get install --only-upgrade .*libexpat1-dev\\)\n$",
         "", nullptr},
        {"outdated, sudo asks nothing", "nopass", {}, {}, {expat}, {}, 0,
         "^setup: upgrading to the versions the package lists offer: libexpat1-dev libexpat1\nsetup: packages upgraded\n$",
         "sudo: update\nsudo: install --only-upgrade libexpat1-dev\n", nullptr},
        {"outdated, root", "root", {}, {}, {expat}, {}, 0, "offer: libexpat1-dev libexpat1\n",
         "root: update\nroot: install --only-upgrade libexpat1-dev\n", nullptr},
        {"missing, no sudo", "none", {"poppler-utils"}, {}, {"poppler-utils 2"}, {}, 1,
         "^setup: missing Debian packages: poppler-utils; install them as root with: apt-get install "
         "--no-install-recommends poppler-utils\n$",
         "", nullptr},
        {"missing and outdated, sudo asks", "asks", {"poppler-utils"}, {}, {"poppler-utils 2", expat}, {}, 0,
         "installing \\(a few minutes on a fresh system\\): poppler-utils\nsetup: packages installed\n$",
         "asks: update\nasks: install poppler-utils\n", "libexpat1"},
        {"held behind while another is missing", "root", {"poppler-utils"}, {"zlib1g-dev"},
         {"poppler-utils 2", "zlib1g-dev 2"}, {}, 0,
         "^setup: held at an older version than the package lists offer, left as they are: zlib1g-dev\n.*"
         "installing \\(a few minutes on a fresh system\\): poppler-utils\n",
         "root: update\nroot: install poppler-utils cmake .*\n", "zlib1g-dev"},
        {"held where it is", "root", {}, {"zlib1g-dev"}, {}, {}, 0, "", "", nullptr},
        {"held, outdated, no sudo", "none", {}, {"zlib1g-dev"}, {"zlib1g-dev 2", expat}, {}, 0,
         "left as they are: zlib1g-dev\nsetup: newer versions offered of: libexpat1-dev;", "", "zlib1g-dev"},
        {"missing one needs a held one", "root", {"libexpat1-dev"}, {"zlib1g-dev"}, {}, {"libexpat1-dev"}, 100,
         "setup: apt: libexpat1-dev : Depends: libheld.*\nsetup: held packages may be the cause: zlib1g-dev ",
         "root: update\n", nullptr},
    };
    QTemporaryDir system;
    ASSERT_TRUE(system.isValid());
    linkSystemPrograms(system.path());
    for (const SetupRow& row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        int exitCode = -1;
        const QString out = runSetup(script, listed, system.path(), row, dir, exitCode);
        EXPECT_EQ(exitCode, row.exitCode) << out.toStdString();
        if (*row.says == '\0') {
            EXPECT_EQ(out, QString());
        } else {
            EXPECT_TRUE(QRegularExpression(QLatin1String(row.says), QRegularExpression::DotMatchesEverythingOption)
                            .match(out).hasMatch())
                << out.toStdString();
        }
        QFile calls(dir.filePath(QStringLiteral("calls")));
        ASSERT_TRUE(calls.open(QIODevice::ReadOnly));
        const QString asked = QString::fromUtf8(calls.readAll());
        EXPECT_TRUE(QRegularExpression(QStringLiteral("\\A%1\\z").arg(QLatin1String(row.asks)),
                                       QRegularExpression::DotMatchesEverythingOption)
                        .match(asked).hasMatch())
            << asked.toStdString();
        if (row.neverNamed) {
            EXPECT_FALSE(asked.contains(QLatin1String(row.neverNamed))) << asked.toStdString();
        }
    }
}
