// Times programs alone: each run is a spawn, the program and the wait for it, measured
// around those three calls only, so no shell, `date` or `timeout` process lands inside
// an interval. Several commands are run interleaved (one run of each in turn, the
// order turning every round), so that a change in the machine's load touches all
// alike. Prints one line per command: the median and the smallest run in nanoseconds.
//
// usage: timer [-n RUNS] [-r FILE]... [-s] [-i LIST] [-t SECONDS] -- COMMAND [ARG...] [:: COMMAND [ARG...]]...
//   -n RUNS     timed runs of each command (default 21), after one untimed run of each
//   -r FILE     removed before every run, outside the interval (an output that the
//               next run would otherwise find and replace); with -i, "{}" in FILE
//               stands for each line of LIST in turn
//   -s          the file systems are synced before every run, outside the interval, so
//               that no run pays for writing back what the one before left dirty
//   -i LIST     a run is one spawn per line of the file LIST, each with "{}" in the
//               command's words replaced by the line; the run's time is their sum
//   -t SECONDS  a spawn still running after SECONDS is killed and the timer ends
//               with status 3 (default: no limit)
// The commands run in the current directory with standard input, output and error on
// /dev/null. A spawn that ends with a status other than 0 ends the timer with status 1.
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

enum { MaxCommands = 32, MaxRemoved = 64, MaxWords = 64 };

static char** Commands[MaxCommands];
static int CommandCount;
static char* Removed[MaxRemoved];
static int RemovedCount;
static char** Items;  // the lines of -i LIST, or one empty item
static int ItemCount;
static int Limit;
static int SyncFirst;
static posix_spawn_file_actions_t Quiet;
static volatile sig_atomic_t OutOfTime;

static void OnAlarm(int signal) {
  (void)signal;
  OutOfTime = 1;
}

static long long Now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (long long)t.tv_sec * 1000000000LL + t.tv_nsec;
}

// The word with its first "{}" replaced by item; the word itself when it has none.
static char* Substitute(char* word, const char* item) {
  char* at = strstr(word, "{}");
  if (at == NULL) return word;
  size_t head = (size_t)(at - word), length = strlen(word) + strlen(item);
  char* out = malloc(length);
  if (out == NULL) exit(1);
  snprintf(out, length, "%.*s%s%s", (int)head, word, item, at + 2);
  return out;
}

// Nanoseconds of one spawn of command c, "{}" in its words replaced by item.
static long long SpawnOnce(int c, const char* item) {
  char* words[MaxWords + 1];
  int n = 0;
  for (char** w = Commands[c]; *w != NULL && n < MaxWords; ++w) words[n++] = Substitute(*w, item);
  words[n] = NULL;
  long long start = Now();
  pid_t pid;
  int rc = posix_spawnp(&pid, words[0], &Quiet, NULL, words, environ);
  if (rc != 0) {
    fprintf(stderr, "timer: cannot start %s: %s\n", words[0], strerror(rc));
    exit(1);
  }
  if (Limit > 0) alarm((unsigned)Limit);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    if (!OutOfTime) continue;
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    fprintf(stderr, "timer: %s ran out of time (%d s)\n", words[0], Limit);
    exit(3);
  }
  long long took = Now() - start;
  alarm(0);
  for (int k = 0; k < n; ++k)
    if (words[k] != Commands[c][k]) free(words[k]);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    fprintf(stderr, "timer: %s ended with status %d\n", words[0],
            WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    exit(1);
  }
  return took;
}

static long long RunOnce(int c) {
  for (int i = 0; i < RemovedCount; ++i) {
    if (strstr(Removed[i], "{}") == NULL) {
      unlink(Removed[i]);
      continue;
    }
    for (int k = 0; k < ItemCount; ++k) {
      char* name = Substitute(Removed[i], Items[k]);
      unlink(name);
      free(name);
    }
  }
  if (SyncFirst) sync();
  long long total = 0;
  for (int i = 0; i < ItemCount; ++i) total += SpawnOnce(c, Items[i]);
  return total;
}

// The lines of the file, without their line ends.
static int ReadItems(const char* name) {
  FILE* f = fopen(name, "r");
  if (f == NULL) return 0;
  char* line = NULL;
  size_t size = 0;
  ssize_t length;
  int capacity = 0;
  while ((length = getline(&line, &size, f)) >= 0) {
    if (length > 0 && line[length - 1] == '\n') line[length - 1] = '\0';
    if (ItemCount == capacity) {
      capacity = capacity == 0 ? 256 : capacity * 2;
      Items = realloc(Items, (size_t)capacity * sizeof *Items);
      if (Items == NULL) return 0;
    }
    Items[ItemCount++] = strdup(line);
  }
  free(line);
  fclose(f);
  return ItemCount > 0;
}

static int ByValue(const void* a, const void* b) {
  long long x = *(const long long*)a, y = *(const long long*)b;
  return (x > y) - (x < y);
}

int main(int argc, char** argv) {
  int runs = 21, i = 1;
  for (; i < argc && strcmp(argv[i], "--") != 0; ++i) {
    if (strcmp(argv[i], "-n") == 0 && i + 1 < argc)
      runs = atoi(argv[++i]);
    else if (strcmp(argv[i], "-r") == 0 && i + 1 < argc && RemovedCount < MaxRemoved)
      Removed[RemovedCount++] = argv[++i];
    else if (strcmp(argv[i], "-s") == 0)
      SyncFirst = 1;
    else if (strcmp(argv[i], "-i") == 0 && i + 1 < argc) {
      if (!ReadItems(argv[++i])) {
        fprintf(stderr, "timer: no lines in %s\n", argv[i]);
        return 2;
      }
    } else if (strcmp(argv[i], "-t") == 0 && i + 1 < argc)
      Limit = atoi(argv[++i]);
    else
      break;
  }
  if (i >= argc || strcmp(argv[i], "--") != 0 || i + 1 >= argc || runs < 1) {
    fprintf(stderr, "usage: timer [-n RUNS] [-r FILE]... [-s] [-i LIST] [-t SECONDS] -- COMMAND [ARG...] [:: COMMAND [ARG...]]...\n");
    return 2;
  }
  if (ItemCount == 0) {
    static char* none[] = {""};
    Items = none;
    ItemCount = 1;
  }
  // Each command is its run of words, cut at "::" in place.
  Commands[CommandCount++] = &argv[i + 1];
  for (int k = i + 1; k < argc; ++k) {
    if (strcmp(argv[k], "::") != 0) continue;
    argv[k] = NULL;
    if (k + 1 >= argc || CommandCount == MaxCommands) {
      fprintf(stderr, "timer: an empty command or too many\n");
      return 2;
    }
    Commands[CommandCount++] = &argv[k + 1];
  }
  struct sigaction alarmAction = {0};
  alarmAction.sa_handler = OnAlarm;  // no SA_RESTART: the alarm ends the wait
  sigaction(SIGALRM, &alarmAction, NULL);
  posix_spawn_file_actions_init(&Quiet);
  for (int fd = 0; fd <= 2; ++fd) posix_spawn_file_actions_addopen(&Quiet, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);

  long long* times = calloc((size_t)CommandCount * (size_t)runs, sizeof *times);
  if (times == NULL) return 1;
  for (int c = 0; c < CommandCount; ++c) RunOnce(c);
  for (int r = 0; r < runs; ++r)
    for (int k = 0; k < CommandCount; ++k) {
      int c = (k + r) % CommandCount;
      times[c * runs + r] = RunOnce(c);
    }
  for (int c = 0; c < CommandCount; ++c) {
    long long* t = &times[c * runs];
    qsort(t, (size_t)runs, sizeof *t, ByValue);
    printf("%lld %lld\n", t[runs / 2], t[0]);
  }
  return 0;
}
