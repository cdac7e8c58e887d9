#!/usr/bin/env bash
# Takes the pictures of the help's "Первые шаги" from the program itself: under
# a virtual display with a window manager (so that title bars show) it builds a
# database from a folder of texts, searches it and saves each window as a PNG,
# driving the program with the keyboard alone.
#
#   tools/help_screenshots.sh [--every-window] BIN_DIR OUT_DIR TEXT_FILE...
#
# BIN_DIR is a build's bin folder (strofalin, forms.db, sample.db, sqlite3 …);
# nothing there is written: the program runs from a copy in a temporary folder,
# with its own settings, and the texts are copied into a folder "Книги" there.
# OUT_DIR receives first-steps-build.png, first-steps-picker.png,
# first-steps-progress.png and first-steps-search.png, no wider than the help
# shows them (450 pixels) and made small with pngquant and optipng when they
# are installed. With --every-window it also receives a check-*.png of every
# other window, dialog and message box at its first size, to be looked at for
# clipped texts (these open menus with the mouse); they are not for the help.
#
# Needs xvfb-run, openbox, xdotool, xclip and ImageMagick (developer tools,
# not dependencies of the program).
set -euo pipefail

every_window=0
if [[ ${1:-} == --every-window ]]; then
    every_window=1
    shift
fi
if [[ $# -lt 3 ]]; then
    sed -n '2,20p' "$0" | sed 's/^# \{0,1\}//' >&2
    exit 2
fi
bin_dir=$(cd "$1" && pwd)
out_dir=$(mkdir -p "$2" && cd "$2" && pwd)
shift 2
texts=("$@")

# Once more inside a virtual display of our own.
if [[ -z ${STROFALIN_SHOTS_DISPLAY:-} ]]; then
    for tool in xvfb-run openbox xdotool xclip import convert; do
        command -v "$tool" >/dev/null || { echo "help_screenshots: $tool is missing" >&2; exit 1; }
    done
    flags=()
    [[ $every_window == 1 ]] && flags+=(--every-window)
    exec env STROFALIN_SHOTS_DISPLAY=1 xvfb-run -a -s "-screen 0 1280x1024x24" \
        "$0" "${flags[@]}" "$bin_dir" "$out_dir" "${texts[@]}"
fi

# A short, plain folder name where it is free: the paths show in the pictures.
work=${TMPDIR:-/tmp}/strofalin-first-steps
mkdir "$work" 2>/dev/null || work=$(mktemp -d)
program_pid=
wm_pid=
cleanup() {
    [[ -n $program_pid ]] && kill "$program_pid" 2>/dev/null || true
    [[ -n $wm_pid ]] && kill "$wm_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# --- the program in a folder of its own ---------------------------------------
program=$work/program
mkdir -p "$program" "$work/Книги" "$work/config"
for file in strofalin sample.db sqlite3 sqlite-commands.dat Strofalin.html; do
    cp "$bin_dir/$file" "$program/"
done
[[ -d $bin_dir/help ]] && cp -r "$bin_dir/help" "$program/"
ln -s "$bin_dir/forms.db" "$program/forms.db"
for text in "${texts[@]}"; do
    cp "$text" "$work/Книги/"
done
chmod -R u+w "$work/Книги"
books=$work/Книги
database=$work/Книги.db
# Qt's file dialogs keep their state under the configuration folder: start clean.
export XDG_CONFIG_HOME=$work/config

openbox >/dev/null 2>&1 &
wm_pid=$!
sleep 1

# --- helpers ---------------------------------------------------------------------

active_name() { xdotool getwindowname "$(xdotool getactivewindow)" 2>/dev/null || true; }
active_width() { xdotool getwindowgeometry "$(xdotool getactivewindow)" | sed -n 's/.*Geometry: \([0-9]*\)x.*/\1/p'; }

# Waits until the active window has this title (up to SECONDS, default 20).
wait_for() {
    local title=$1 tries=$((${2:-20} * 10))
    while [[ $(active_name) != "$title" ]]; do
        tries=$((tries - 1))
        if [[ $tries -le 0 ]]; then
            echo "help_screenshots: no window \"$title\" (active: \"$(active_name)\")" >&2
            exit 1
        fi
        sleep 0.1
    done
    sleep 0.5 # painted
}

# A message box carries the program's name as its title, as the main window
# does; it is told apart by its width.
wait_for_box() {
    local tries=$((${1:-20} * 10))
    until [[ $(active_name) == Строфалин && $(active_width) -lt 800 ]]; do
        tries=$((tries - 1))
        [[ $tries -gt 0 ]] || { echo "help_screenshots: no message box" >&2; exit 1; }
        sleep 0.1
    done
    sleep 0.5
}

keys() { xdotool key --delay 120 "$@"; }
# Through the clipboard: xdotool drops Cyrillic letters when it types them.
type_text() {
    printf '%s' "$1" | xclip -selection clipboard 2>/dev/null
    keys ctrl+v
}

# The active window with its frame and title bar.
shot() {
    import -frame -window "$(xdotool getactivewindow)" "$out_dir/$1.png"
    echo "$1.png: $(active_name)"
}

# --- start -----------------------------------------------------------------------

(cd "$program" && exec ./strofalin) >"$work/program.log" 2>&1 &
program_pid=$!
wait_for Строфалин 30
main_window=$(xdotool getactivewindow)
xdotool windowactivate --sync "$main_window"
# The dictionary loads in the background; the build refuses until it is ready.
sleep "${STROFALIN_SHOTS_DICTIONARY_WAIT:-8}"

if [[ $every_window == 1 ]]; then
    # Before any search: the export has nothing to write and says so.
    keys ctrl+F1; wait_for "О программе"; shot check-about; keys Escape
    keys F1; wait_for "Строфалин — справка"; shot check-help; keys Escape
    keys ctrl+o; wait_for "Открыть базу данных"; shot check-open-databases; keys Escape
    keys ctrl+s; wait_for "Сохранить как"; shot check-save-results; keys Escape
fi

# --- build a database from the folder ----------------------------------------------

keys ctrl+d
wait_for "Создание базы предложений"
if [[ $every_window == 1 ]]; then
    keys Return; wait_for "Добавить файлы"; shot check-add-files; keys Escape
    wait_for "Создание базы предложений"
fi
keys Tab Return # "Добавить каталог"
wait_for "Выбор файлов из каталога"
keys ctrl+a
type_text "$books"
keys Return Tab Tab Tab ctrl+a # the folder, then the mask: the texts and the book formats, as the help says
type_text "*.txt;*.fb2;*.fb2.zip;*.epub;*.docx;*.odt;*.html;*.htm;*.rtf;*.pdf"
sleep 0.5
shot first-steps-picker
keys Return # OK
wait_for "Создание базы предложений"
sleep 1
shot first-steps-build

keys Tab Tab Tab Tab Tab Return # "Создать новую базу данных"
wait_for "Создать новую базу данных"
type_text "$database"
if [[ $every_window == 1 ]]; then
    shot check-new-database
fi
keys Return
wait_for_box 120 # "Задание выполнено"
[[ $every_window == 1 ]] && shot check-box-done
keys Return
wait_for "Процесс выполнения"
shot first-steps-progress
keys Return # "Закрыть"
wait_for "Что делать с файлами?"
[[ $every_window == 1 ]] && shot check-box-question
keys Escape # "Нет": the list stays
wait_for "Создание базы предложений"
if [[ $every_window == 1 ]]; then
    # A new database over the one just built: the program asks first. The
    # focus is back on "Создать новую базу данных".
    keys Return
    wait_for "Создать новую базу данных"
    type_text "$database"
    keys Return
    wait_for "Замена файла"; shot check-box-replace; keys Escape
    wait_for "Создание базы предложений"
    # The template is no sentence database: the dialog refuses it and stays open.
    keys shift+Tab Return # "Добавить в существующую базу данных"
    wait_for "Добавить в существующую базу данных"; shot check-existing-database
    type_text "$program/sample.db"
    keys Return
    wait_for_box; shot check-box-error; keys Return
    wait_for "Добавить в существующую базу данных"; keys Escape
    wait_for "Создание базы предложений"
fi
keys Escape

# --- search it --------------------------------------------------------------------

wait_for Строфалин
if [[ $every_window == 1 ]]; then
    xdotool mousemove --window "$main_window" 10 10 click 1 # the menu "Файл"
    sleep 0.5
    keys Down Down Down Return # "Экспорт результатов в CSV…"
    wait_for_box; shot check-box-nothing-to-export; keys Return
    wait_for Строфалин
fi
# The query box has the focus; Ctrl+Enter searches.
type_text "${STROFALIN_SHOTS_QUERY:-лошадь дорога}"
keys ctrl+Return
sleep 3
shot first-steps-search

if [[ $every_window == 1 ]]; then
    xdotool mousemove --window "$main_window" 10 10 click 1
    sleep 0.5
    keys Down Down Down Return
    wait_for "Экспорт результатов в CSV"; shot check-export-csv; keys Escape
    wait_for Строфалин
    xdotool mousemove --window "$main_window" 190 10 click 1 # "Базы данных"
    sleep 0.5
    keys Down Down Return # "Создание индексов …"
    wait_for_box 60; shot check-box-operation-done; keys Return
    wait_for Строфалин
    keys F1; wait_for "Строфалин — справка"
    help_window=$(xdotool getactivewindow)
    xdotool mousemove --window "$help_window" 60 59 click 1 # "Первые шаги" in the contents
    sleep 1; shot check-help-first-steps; keys Escape
fi

# --- small files ------------------------------------------------------------------

# The help shows them beside its contents list: no wider than the page there.
for png in "$out_dir"/first-steps-*.png; do
    convert "$png" -filter Lanczos -resize '450x>' "$png"
    if command -v pngquant >/dev/null; then
        pngquant --force --skip-if-larger --quality 70-95 --output "$png" -- "$png" || true
    fi
    if command -v optipng >/dev/null; then
        optipng -quiet -o5 "$png"
    fi
done
ls -l "$out_dir"
