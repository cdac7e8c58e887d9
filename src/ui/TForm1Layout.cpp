// The main window's controls, menus and status bar, made once in the constructor.
#include "ui/AppState.h"
#include "ui/ConcordanceView.h"
#include "ui/HelpLinks.h"
#include "ui/Icons.h"
#include "ui/SearchOptionBoxes.h"
#include "ui/StatisticsPanel.h"
#include "ui/TForm1.h"
#include "ui/TotalsTable.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The query box's tooltip: the syntax of a query line, with examples.
const char* const kQuerySyntaxHint = "Слова строки ищутся в одном предложении в любом порядке.\n"
                                     "\"старый князь\" — слова рядом и в этом порядке\n"
                                     "\"старый князь\"~3 — в этом порядке, между ними не больше 3 слов\n"
                                     "князь -старый — без слова «старый» (минус и перед фразой)\n"
                                     "писа* — слова, которые начинаются на «писа» (не меньше трёх букв)\n"
                                     "Дефис внутри слова (кто-то) — часть слова; ё и е одинаковы.";

// At the opening size the centre column gets what the two fixed columns and two 2-pixel gaps
// leave: 1008 - 187 - 185 - 4 = 632 pixels.
constexpr int kClientWidth = 1008;
constexpr int kClientHeight = 673;
constexpr int kPictureWidth = 187;
constexpr int kRightColumnWidth = 185;
constexpr int kButtonHeight = 35;
constexpr int kStatusBarHeight = 19;

// The left-hand picture: drawn for its size, opens the product page when clicked.
class BannerLabel final : public QLabel {
public:
    // The label keeps its own copy of the callback and may call it as long as it lives, so
    // whatever the callback captures must live as long. The one made in CreateControls captures
    // the window, which owns the label through the central widget.
    BannerLabel(std::function<void()> onClick, QWidget* parent)
        : QLabel(parent)
        , onClick_(std::move(onClick))
    {
        setAlignment(Qt::AlignCenter);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    // The picture is made anew for each size instead of being stretched. The base class goes first
    // so that the label has handled the new size before its pixmap is replaced.
    void resizeEvent(QResizeEvent* event) override
    {
        QLabel::resizeEvent(event);
        setPixmap(BannerPixmap(size()));
    }
    // A click counts on release, and only with the left button while the pointer is still inside:
    // pressing on the picture and dragging off it cancels the click. The position is relative to
    // the label, so it can be compared with rect() directly.
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            onClick_();
    }

private:
    std::function<void()> onClick_;
};

// The size is fixed, so a caption does not widen its button: a longer text needs a larger width
// from the caller. The widths of a row have to fit the 632-pixel centre column; the results row,
// the fullest, takes 100 + 100 + 100 + 100 + 153 = 553 before its gaps.
QPushButton* Button(const QString& caption, int icon, int width, QWidget* parent)
{
    auto* button = new QPushButton(AppIcon(icon), caption, parent);
    button->setFixedSize(width, kButtonHeight);
    button->setIconSize(QSize(16, 16));
    // Enter presses the button that has the focus, as Space does.
    button->setAutoDefault(true);
    return button;
}

// The default is looked up by its exact text, so it must be one of the values. For a text that is
// not there indexOf gives -1 and the box would open with nothing chosen.
QComboBox* OptionList(const QStringList& values, const QString& defaultValue, QWidget* parent)
{
    auto* combo = new QComboBox(parent);
    combo->addItems(values);
    combo->setEditable(false);
    combo->setCurrentIndex(values.indexOf(defaultValue));
    combo->setFixedWidth(56);
    return combo;
}

QGroupBox* Group(const QString& caption, QWidget* parent)
{
    auto* group = new QGroupBox(caption, parent);
    return group;
}

// Constructing the layout with the group installs it there. Call this once per group, since a
// widget takes only one layout and Qt refuses a second.
QVBoxLayout* GroupLayout(QGroupBox* group)
{
    auto* layout = new QVBoxLayout(group);
    layout->setContentsMargins(6, 4, 6, 6);
    layout->setSpacing(4);
    return layout;
}

// The row has no parent when it is returned. The caller's addLayout gives it an owner and places
// its widgets, so a row must be added to a group's layout before the method ends.
QHBoxLayout* ButtonRow()
{
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    return row;
}

} // namespace

// The families are tried in the order listed: where Tahoma is not installed, the DejaVu faces
// stand in for it. The size is 8 points, not pixels, so it follows the screen's resolution.
QFont ProgramFont()
{
    QFont font(QStringLiteral("Tahoma"), 8);
    font.setFamilies(
        { QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans Condensed"), QStringLiteral("DejaVu Sans") });
    return font;
}

// Builds the window from the outside in: three columns, then the menus and status bar, then the
// steps that need finished controls. The Create...Group methods fill the member pointers as they
// go, so a step that reads a control has to stay below the call that makes it.
void TForm1::CreateControls()
{
    auto* central = new QWidget(this);
    auto* columns = new QHBoxLayout(central);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(2);

    // The lambda reads state_ when the picture is clicked, not now, so the page is opened with the
    // state of that moment.
    Image1 = new BannerLabel([this] { HelpLinks::OpenProductPage(state_); }, central);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setFixedWidth(kPictureWidth);
    columns->addWidget(Image1);

    auto* centre = new QVBoxLayout;
    centre->setSpacing(2);
    centre->addWidget(CreateDatabaseGroup());
    centre->addWidget(CreateQueryGroup());
    // The results group alone has a stretch factor and no fixed height, so added window height
    // goes to it while the database and query groups keep their 133 and 242 pixels.
    centre->addWidget(CreateResultsGroup(), 1);
    columns->addLayout(centre, 1);
    columns->addWidget(CreateWordGroups());
    setCentralWidget(central);

    CreateMenus();
    CreateStatusBar();
    // The tab order names controls from all the groups, including widgets inside the statistics
    // panel, so it can be set only when every group exists.
    SetTabOrder();
    // The list's model signals report changes only. A list that starts out empty sends none, so
    // the hint is brought up to date once by hand.
    ShowEmptyListHint();

    // At first the client area below the menu is 1008 by 673; the window may be
    // resized and maximised, and the result box takes what it gains.
    resize(kClientWidth, menuBar()->sizeHint().height() + kClientHeight);

    // Ticks once a second for as long as the window lives. A QTimer fires from the event loop, so
    // the first tick cannot arrive while the controls are still being made.
    Timer2 = new QTimer(this);
    Timer2->setInterval(1000);
    connect(Timer2, &QTimer::timeout, this, &TForm1::Timer2Timer);
    Timer2->start();
}

// Makes the list of databases with its three buttons, and returns the group for the caller to
// place. The hint for an empty list lies over the list itself and is not part of the layout, so it
// takes no room from the rows.
QWidget* TForm1::CreateDatabaseGroup()
{
    GroupBox1 = Group(QStringLiteral("Базы данных"), this);
    GroupBox1->setFixedHeight(133);
    auto* layout = GroupLayout(GroupBox1);
    ListBox1 = new QListWidget(GroupBox1);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    layout->addWidget(ListBox1, 1);
    EmptyListHint
        = new QLabel(QStringLiteral("Список баз данных пуст. «Добавить» открывает готовые базы; "
                                    "чтобы сделать первую из своих текстов, "
                                    "<a href=\"build\">создайте базу данных предложений</a> (Ctrl+D)."),
            ListBox1);
    EmptyListHint->setObjectName(QStringLiteral("EmptyListHint"));
    EmptyListHint->setWordWrap(true);
    EmptyListHint->setAlignment(Qt::AlignCenter);
    EmptyListHint->setContentsMargins(8, 0, 8, 0);
    EmptyListHint->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // The link's target "build" is only a marker. A QLabel that is not told to open links itself
    // emits linkActivated instead, and the signal runs the same slot as the Ctrl+D menu item.
    connect(EmptyListHint, &QLabel::linkActivated, this, &TForm1::CreateDatabaseClick);
    ListBox1->viewport()->installEventFilter(this); // the hint keeps to the list's inside
    // These two signals have the same signature, so their member pointers fit in one braced list.
    // modelReset has another one and gets its own connection below; without it
    // QListWidget::clear(), which resets the model instead of removing rows, would leave the hint
    // hidden.
    for (auto signal : { &QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved })
        connect(ListBox1->model(), signal, this, &TForm1::ShowEmptyListHint);
    connect(ListBox1->model(), &QAbstractItemModel::modelReset, this, &TForm1::ShowEmptyListHint);

    auto* row = ButtonRow();
    row->addStretch(1);
    BitBtn9 = Button(QStringLiteral("Добавить"), 1, 100, GroupBox1);
    BitBtn10 = Button(QStringLiteral("Удалить"), 17, 100, GroupBox1);
    BitBtn11 = Button(QStringLiteral("Очистить список"), 10, 128, GroupBox1);
    row->addWidget(BitBtn9);
    row->addWidget(BitBtn10);
    row->addWidget(BitBtn11);
    layout->addLayout(row);

    connect(BitBtn9, &QPushButton::clicked, this, &TForm1::BitBtn9Click);
    connect(BitBtn10, &QPushButton::clicked, this, &TForm1::BitBtn10Click);
    connect(BitBtn11, &QPushButton::clicked, this, &TForm1::BitBtn11Click);
    // A double-click on a database runs the same slot as the «Удалить» button.
    connect(ListBox1, &QListWidget::itemDoubleClicked, this, &TForm1::BitBtn10Click);
    return GroupBox1;
}

// Makes the query box, its search options and its buttons from top to bottom. The query box takes
// the height that the fixed rows leave inside the 242 pixels of the group.
QWidget* TForm1::CreateQueryGroup()
{
    GroupBox2 = Group(QStringLiteral("Поисковый запрос"), this);
    GroupBox2->setFixedHeight(242);
    auto* layout = GroupLayout(GroupBox2);
    Memo1 = new QPlainTextEdit(GroupBox2);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Tab goes on to the options (a query has no use for a tab character);
    // Enter starts a new query line and Ctrl+Enter searches (eventFilter).
    Memo1->setTabChangesFocus(true);
    // setToolTip sends the box a change event at once. With the filter already installed, that
    // event would reach eventFilter while the option boxes below have not been made.
    Memo1->setToolTip(QString::fromUtf8(kQuerySyntaxHint)); // before the filter: it reads later controls
    Memo1->installEventFilter(this);
    layout->addWidget(Memo1, 1);

    StaticText1
        = new QLabel(QStringLiteral("Введите слова, отделяя их друг от друга пробелами, по одной строке на "
                                    "каждый запрос. Запросы будут выполняться последовательно."),
            GroupBox2);
    StaticText1->setWordWrap(true);
    layout->addWidget(StaticText1);

    // The steps are uneven: 9 is left out, so the values run from 0 to 8 and then 10. Code that
    // needs the number must read the text and not the index, since index 9 stands for 10.
    const QStringList context = { "0", "1", "2", "3", "4", "5", "6", "7", "8", "10" };
    QStringList limits;
    // The two loops give 1 to 10 and then 20 to 100 in tens, 19 values in all. The default "20" is
    // therefore at index 10.
    for (int v = 1; v <= 10; ++v)
        limits.append(QString::number(v));
    for (int v = 20; v <= 100; v += 10)
        limits.append(QString::number(v));
    ComboBox1 = OptionList(context, QStringLiteral("0"), GroupBox2);
    ComboBox2 = OptionList(context, QStringLiteral("0"), GroupBox2);
    ComboBox3 = OptionList(limits, QStringLiteral("20"), GroupBox2);
    // This has to follow OptionList, which switches editing off for each box it makes.
    SearchOptionBoxes::MakeLimitEditable(ComboBox3);
    // Replaces the width of 56 that OptionList has set.
    ComboBox3->setFixedWidth(66); // room for 100000
    ComboBox3->setToolTip(QStringLiteral("Сколько фрагментов показать на строку запроса в одной базе: "
                                         "значение из списка или любое число от 1 до 100 000"));
    Label1 = new QLabel(QStringLiteral("Добавлять строки до"), GroupBox2);
    Label2 = new QLabel(QStringLiteral("Добавлять строки после"), GroupBox2);
    Label3 = new QLabel(QStringLiteral("Лимит в запросах"), GroupBox2);
    auto* options = ButtonRow();
    // Only the first pair names its type; the other braces take theirs from it. All three must
    // therefore stay a QLabel pointer and a QComboBox pointer.
    for (auto [label, combo] :
        { std::pair { Label1, ComboBox1 }, { Label2, ComboBox2 }, { Label3, ComboBox3 } }) {
        // Gap and box together take 86 pixels each time: 30 + 56 for the context boxes, 20 + 66
        // for the limit box. If one width changes, its gap has to change with it to keep the row
        // even.
        options->addSpacing(combo == ComboBox3 ? 20 : 30); // the limit box is the wider
        // The captions hold no ampersand, so the buddy adds no Alt key. It still tells screen
        // readers which label names the box.
        label->setBuddy(combo);
        options->addWidget(label);
        options->addWidget(combo);
    }
    options->addStretch(1);
    layout->addLayout(options);

    CheckBox1 = new QCheckBox(QStringLiteral("Точное соответствие словоформ"), GroupBox2);
    // Which hits the limit lets through, under the limit box.
    SampleLabel = new QLabel(QStringLiteral("Выборка:"), GroupBox2);
    SampleBox = SearchOptionBoxes::MakeSampleBox(GroupBox2);
    SampleBox->setObjectName(QStringLiteral("SampleBox"));
    SampleLabel->setBuddy(SampleBox);
    // The two equal stretches share the spare width, which places the sample box between the check
    // box and the right edge.
    auto* checkRow = ButtonRow();
    checkRow->addSpacing(30);
    checkRow->addWidget(CheckBox1);
    checkRow->addStretch(1);
    checkRow->addWidget(SampleLabel);
    checkRow->addWidget(SampleBox);
    checkRow->addStretch(1);
    layout->addLayout(checkRow);

    // The stretch in the middle keeps the buttons that work on the query text at the left and
    // those that search and clear at the right.
    auto* row = ButtonRow();
    BitBtn7 = Button(QStringLiteral("Вставить"), 20, 100, GroupBox2);
    BitBtn8 = Button(QStringLiteral("Разбить на слова"), 14, 132, GroupBox2);
    BitBtn1 = Button(QStringLiteral("Искать"), 4, 100, GroupBox2);
    BitBtn1->setToolTip(QStringLiteral("Искать (Ctrl+Enter в поле запроса)"));
    BitBtn2 = Button(QStringLiteral("Очистить"), 7, 100, GroupBox2);
    row->addWidget(BitBtn7);
    row->addWidget(BitBtn8);
    row->addStretch(1);
    row->addWidget(BitBtn1);
    row->addWidget(BitBtn2);
    layout->addLayout(row);

    connect(BitBtn7, &QPushButton::clicked, this, &TForm1::BitBtn7Click);
    connect(BitBtn8, &QPushButton::clicked, this, &TForm1::BitBtn8Click);
    connect(BitBtn1, &QPushButton::clicked, this, &TForm1::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TForm1::BitBtn2Click);
    return GroupBox2;
}

// Puts three views of the same results on tabs: the fragments as text, one row per hit, and the
// statistics. The second and third send the user back to a fragment through ShowFragment and
// ShowHitFragment.
QWidget* TForm1::CreateResultsGroup()
{
    GroupBox3 = Group(QStringLiteral("Найденные предложения"), this);
    auto* layout = GroupLayout(GroupBox3);
    Memo2 = new QPlainTextEdit(GroupBox3);
    Memo2->setObjectName(QStringLiteral("Memo2"));
    Memo2->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // The text wraps at the width of the viewport. A scroll bar that came only when needed would
    // narrow it and rewrap all the lines while results are being shown, so the bar is there from
    // the start.
    Memo2->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo2->setTabChangesFocus(true);
    // The source of the fragment under the pointer goes to a panel and a tooltip.
    Memo2->viewport()->setMouseTracking(true);
    // A text box gets its mouse events on the viewport and its keys on the box itself, so the
    // filter is installed on both. With only one of them, either the pointer or Ctrl+Z would go
    // unseen.
    Memo2->viewport()->installEventFilter(this);
    Memo2->installEventFilter(this); // Ctrl+Z after "Удалить остальные"

    // The same results one hit per row; a double-click goes back to its fragment.
    Concordance = new ConcordanceView(GroupBox3);
    connect(Concordance, &ConcordanceView::fragmentActivated, this, &TForm1::ShowFragment);
    // Memo2 and the concordance are first made as children of the group; addTab then moves them
    // into the tab widget, which owns its pages.
    ResultViews = new QTabWidget(GroupBox3);
    ResultViews->setObjectName(QStringLiteral("ResultViews"));
    ResultViews->setDocumentMode(true);
    // The tooltips below address the tabs by number, so the order of the addTab calls matters:
    // fragments are 0, the concordance 1, statistics 2. A tab put in between shifts the numbers
    // after it.
    ResultViews->addTab(Memo2, QStringLiteral("Фрагменты"));
    ResultViews->addTab(Concordance, QStringLiteral("Конкорданс"));
    ResultViews->setTabToolTip(0, QStringLiteral("Найденные фрагменты с контекстом"));
    ResultViews->setTabToolTip(1,
        QStringLiteral("По строке на находку: левый контекст, найденные слова, правый контекст, книга. "
                       "Щелчок по заголовку столбца сортирует, "
                       "двойной щелчок по строке показывает фрагмент."));
    // How often and where the search found its sentences, beside the results.
    Statistics = new StatisticsPanel(ResultViews);
    Statistics->setObjectName(QStringLiteral("Statistics"));
    connect(Statistics, &StatisticsPanel::hitChosen, this, &TForm1::ShowHitFragment);
    ResultViews->addTab(Statistics, QStringLiteral("Статистика"));
    ResultViews->setTabToolTip(2,
        QStringLiteral("Сколько предложений найдено, по книгам и по формам слов, с графиками. "
                       "Щелчок по отметке на графике показывает фрагмент."));
    // Connected only after all the pages are in. A tab widget already emits currentChanged when
    // its first page is added, and ResultViewChanged would then run before the concordance and
    // statistics tabs are in place.
    connect(ResultViews, &QTabWidget::currentChanged, this, &TForm1::ResultViewChanged);
    layout->addWidget(ResultViews, 1);

    // Copying, saving and exporting stand at the left; the two buttons that take results away
    // stand apart at the right, behind the stretch.
    auto* row = ButtonRow();
    BitBtn3 = Button(QStringLiteral("Копировать"), 8, 100, GroupBox3);
    BitBtn4 = Button(QStringLiteral("Сохранить"), 22, 100, GroupBox3);
    BitBtn12 = Button(QStringLiteral("Экспорт…"), 22, 100, GroupBox3);
    BitBtn12->setToolTip(
        QStringLiteral("Экспорт результатов в CSV или XLSX (на вкладке «Конкорданс» — её строки)"));
    BitBtn5 = Button(QStringLiteral("Очистить"), 7, 100, GroupBox3);
    BitBtn6 = Button(QStringLiteral("Удалить остальные"), 17, 153, GroupBox3);
    row->addWidget(BitBtn3);
    row->addWidget(BitBtn4);
    row->addWidget(BitBtn12);
    row->addStretch(1);
    row->addWidget(BitBtn5);
    row->addWidget(BitBtn6);
    layout->addLayout(row);

    connect(BitBtn3, &QPushButton::clicked, this, &TForm1::BitBtn3Click);
    connect(BitBtn4, &QPushButton::clicked, this, &TForm1::BitBtn4Click);
    connect(BitBtn12, &QPushButton::clicked, this, &TForm1::ExportClick);
    connect(BitBtn5, &QPushButton::clicked, this, &TForm1::BitBtn5Click);
    connect(BitBtn6, &QPushButton::clicked, this, &TForm1::BitBtn6Click);
    return GroupBox3;
}

// The right-hand column: words found above, words not found below. The upper group is fixed at 308
// pixels and the lower takes the rest, at first about 673 - 19 - 308 - 2 = 344.
QWidget* TForm1::CreateWordGroups()
{
    auto* column = new QWidget(this);
    column->setFixedWidth(kRightColumnWidth);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);

    GroupBox4 = Group(QStringLiteral("Найденные слова"), column);
    GroupBox4->setFixedHeight(308);
    ListBox2 = new QListWidget(GroupBox4);
    ListBox2->setObjectName(QStringLiteral("ListBox2"));
    GroupLayout(GroupBox4)->addWidget(ListBox2);

    GroupBox5 = Group(QStringLiteral("Не найденные слова"), column);
    ListBox3 = new QListWidget(GroupBox5);
    ListBox3->setObjectName(QStringLiteral("ListBox3"));
    GroupLayout(GroupBox5)->addWidget(ListBox3);

    layout->addWidget(GroupBox4);
    layout->addWidget(GroupBox5, 1);
    return column;
}

// Builds the four menus. Most items run the same slots as the buttons, so a change to such a slot
// changes both the button and the menu item.
void TForm1::CreateMenus()
{
    // Makes one menu item and connects it. The handler is either a slot of the window or a
    // callable that open() returns below; connect accepts both with the window as context, and
    // drops the signal's checked flag when the handler takes no argument.
    auto item
        = [this](QMenu* menu, const QString& caption, int icon, const QKeySequence& shortcut, auto handler) {
              QAction* action = menu->addAction(caption);
              // An icon number of -1 means an item without a picture.
              if (icon >= 0)
                  action->setIcon(AppIcon(icon));
              if (!shortcut.isEmpty())
                  action->setShortcut(shortcut);
              connect(action, &QAction::triggered, this, handler);
              return action;
          };
    const QKeySequence none;

    QMenu* file = menuBar()->addMenu(QStringLiteral("Файл"));
    OpenDatabaseItem = item(file, QStringLiteral("Открыть базу данных"), 19,
        QKeySequence(Qt::CTRL | Qt::Key_O), &TForm1::BitBtn9Click);
    file->addSeparator();
    SaveItem = item(
        file, QStringLiteral("Сохранить"), 22, QKeySequence(Qt::CTRL | Qt::Key_S), &TForm1::BitBtn4Click);
    ExportItem
        = item(file, QStringLiteral("Экспорт результатов в CSV или XLSX…"), 22, none, &TForm1::ExportClick);
    file->addSeparator();
    TakeOverSettingsItem = item(file, QStringLiteral("Взять настройки переносимой копии…"), -1, none,
        &TForm1::TakeOverSettingsClick);
    file->addSeparator();
    ExitItem = item(file, QStringLiteral("Выход"), 21, none, &TForm1::ExitClick);

    QMenu* edit = menuBar()->addMenu(QStringLiteral("Редактирование"));
    // QKeySequence::Undo stands for the platform's own undo key, Ctrl+Z on Windows.
    UndoItem = item(edit, QStringLiteral("Отменить"), -1, QKeySequence::Undo, &TForm1::UndoClick);
    // There is nothing to undo at the start. While the action is disabled its shortcut does not
    // fire either.
    UndoItem->setEnabled(false);
    edit->addSeparator();
    // Pasting and copying get no shortcut here, so Ctrl+V and Ctrl+C stay with the box that has
    // the focus.
    PasteItem = item(edit, QStringLiteral("Вставить"), 20, none, &TForm1::BitBtn7Click);
    edit->addSeparator();
    CopyItem = item(edit, QStringLiteral("Копировать"), 8, none, &TForm1::BitBtn3Click);

    QMenu* databases = menuBar()->addMenu(QStringLiteral("Базы данных"));
    // The hint in the empty database list names this shortcut in its text; change both together.
    CreateDatabaseItem = item(databases, QStringLiteral("Создание базы данных предложений"), 9,
        QKeySequence(Qt::CTRL | Qt::Key_D), &TForm1::CreateDatabaseClick);
    databases->addSeparator();
    // The first three of these items run one maintenance command over every listed database, the
    // fourth checks the databases against the dictionary.
    N26 = item(databases, QStringLiteral("Создание индексов для ускорения поисковых запросов"), -1, none,
        &TForm1::N26Click);
    N27 = item(databases, QStringLiteral("Удаление индексов для ускорения добавления информации"), -1, none,
        &TForm1::N27Click);
    N28 = item(databases, QStringLiteral("Сжатие"), -1, none, &TForm1::N28Click);
    N29 = item(databases, QStringLiteral("Проверить базу данных"), -1, none, &TForm1::N29Click);

    // Turns a HelpLinks function into a menu handler. The function is called when the item is
    // chosen, so the target follows the state of that moment. The handler is used long after this
    // method has returned, which is why the function pointer is captured by value.
    auto open = [this](QString (*target)(const AppState&)) {
        return [this, target] { HelpLinks::Open(target(state_)); };
    };
    QMenu* help = menuBar()->addMenu(QStringLiteral("Помощь"));
    HelpItem
        = item(help, QStringLiteral("Справка"), 13, QKeySequence(Qt::Key_F1), open(&HelpLinks::HelpFile));
    // The three F1 shortcuts belong together: F1 opens the help file, Shift+F1 the online help and
    // Ctrl+F1 the window about the program.
    help->addSeparator();
    OnlineHelpItem = item(help, QStringLiteral("Сетевая справка (обновляется)"), 16,
        QKeySequence(Qt::SHIFT | Qt::Key_F1), open(&HelpLinks::OnlineHelp));
    help->addSeparator();
    AboutItem = item(
        help, QStringLiteral("О программе"), 15, QKeySequence(Qt::CTRL | Qt::Key_F1), &TForm1::AboutClick);
    help->addSeparator();
    ErrorReportItem = item(
        help, QStringLiteral("Сообщить об ошибке в программе"), 6, none, open(&HelpLinks::ErrorReport));
    ReviewItem
        = item(help, QStringLiteral("Добавить отзыв о программе"), -1, none, open(&HelpLinks::Reviews));
    help->addSeparator();
    WriteAuthorItem
        = item(help, QStringLiteral("Написать автору программы"), 12, none, open(&HelpLinks::WriteToAuthor));
    ContactFormItem = item(
        help, QStringLiteral("Отправить сообщение через сайт"), -1, none, open(&HelpLinks::ContactForm));
}

void TForm1::CreateStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setSizeGripEnabled(false);
    bar->setFixedHeight(kStatusBarHeight);
    // Panels at fixed places, as wide as the table says; what does not fit is cut off at the right.
    auto* panels = new QWidget(bar);
    panels->setFixedHeight(kStatusBarHeight);
    // Panels 0 to 4 start every 200 pixels and are 198 wide, which leaves gaps of 2. Panel 5 runs
    // from 1000 to 1050, so at the opening width of 1008 hardly more than its left edge shows.
    for (int i = 0; i < 6; ++i) {
        auto* panel = new QLabel(panels);
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        panel->setAlignment(i < 5 ? Qt::AlignCenter : (Qt::AlignLeft | Qt::AlignVCenter));
        panel->setGeometry(i * 200, 0, i < 5 ? 198 : 50, kStatusBarHeight);
        StatusPanels[i] = panel;
    }
    // Panel 1 («Найдено: 12 345 предложений (показано 100)») takes room from
    // panel 2, which only counts the searches.
    StatusPanels[1]->setGeometry(200, 0, 268, kStatusBarHeight);
    // The gaps of 2 are kept: panel 1 ends at 468, panel 2 runs from 470 to 598, and panel 3 from
    // 600 to 998, which is panels 3 and 4 with the gap between them, 198 + 2 + 198.
    StatusPanels[2]->setGeometry(470, 0, 128, kStatusBarHeight);
    // Panel 3 names the book under the pointer ("title — file name"), which
    // does not fit in 200 pixels; it takes the place of panel 4, which nothing writes.
    StatusPanels[3]->setGeometry(600, 0, 398, kStatusBarHeight);
    // Hidden but still in the array, so that the number of panel 5 and its place do not move.
    StatusPanels[4]->hide();
    // The holder has no layout and so asks for no minimum width. The window can be made narrower
    // than the 1050 pixels of the panels.
    bar->addWidget(panels, 1);
}

void TForm1::SetTabOrder()
{
    // The tabs above the results, then the page shown: fragments, concordance or statistics.
    const QList<QWidget*> order = { ListBox1, BitBtn9, BitBtn10, BitBtn11, Memo1, ComboBox1, ComboBox2,
        ComboBox3, CheckBox1, SampleBox, BitBtn7, BitBtn8, BitBtn1, BitBtn2, ResultViews, Memo2, Concordance,
        Statistics->LineBox, Statistics->SavePictureButton, Statistics->BooksTable, Statistics->FormsTable,
        BitBtn3, BitBtn4, BitBtn12, BitBtn5, BitBtn6, ListBox2, ListBox3 };
    // Qt sets the tab order pair by pair, each call placing the second widget right after the
    // first, so the pairs have to go through the list from front to back. A new control must be
    // entered in the list to get its place.
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
    // The window opens ready for typing a query.
    Memo1->setFocus();
}
