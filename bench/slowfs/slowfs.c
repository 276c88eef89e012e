/* slowfs: a pass-through filesystem that answers every request late.
 *
 *   slowfs [-o delay=MICROSECONDS] [FUSE options] FOLDER MOUNTPOINT
 *
 * Every file and folder below MOUNTPOINT is the one below FOLDER; every
 * request the kernel sends (look up a name, open, read, rename, make a
 * folder, ...) is carried out on FOLDER and answered only after the delay,
 * as a share on a network or a slow disk answers. Requests are served on
 * many threads, so the waits of requests in flight overlap as they do on a
 * real share. Unmount with `fusermount3 -u MOUNTPOINT` (or `umount`).
 */
#define FUSE_USE_VERSION 31
#define _GNU_SOURCE

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <fuse.h>
#include <limits.h>
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

struct options {
    unsigned delay_us;
    const char *folder;
};

/* Zero-initialised, so without a delay option the wait is 0 and a missing folder shows up as NULL.
   Both globals are filled in before fuse_main starts serving and only read afterwards, so request
   threads need no lock. */
static struct options g_options;
static char g_root[PATH_MAX];

static const struct fuse_opt g_option_table[] = {
    {"delay=%u", offsetof(struct options, delay_us), 0},
    FUSE_OPT_END,
};

/* The wait that every request pays before it is answered. */
static void wait_a_while(void) {
    if (g_options.delay_us == 0) {
        return;
    }
    /* nanosleep rejects a nanosecond part of a full second or more, so whole seconds are split off
       first: 2500000 microseconds become 2 seconds and 500000 * 1000 = 500000000 nanoseconds. */
    struct timespec left = {g_options.delay_us / 1000000, (long)(g_options.delay_us % 1000000) * 1000};
    /* An interrupted sleep stores the time still to go in left, so a signal neither shortens the
       delay nor starts it over. Failures other than EINTR end the wait. */
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

/* The path below the backing folder; each request thread has its own buffer. */
static const char *backing(const char *path) {
    /* The next call on the same thread overwrites this buffer. A handler that needs two backing
       paths must copy the first before asking for the second, as sf_rename and sf_link do. */
    static __thread char buffer[2 * PATH_MAX];
    /* FUSE paths begin with a slash, so the two parts join without a separator: "/srv/music" and
       "/a/b.mp3" give "/srv/music/a/b.mp3". */
    snprintf(buffer, sizeof buffer, "%s%s", g_root, path);
    return buffer;
}

/* Turns the -1 of a system call into the negative errno that FUSE expects, and passes counts and
   zero through. Nothing that could change errno may run between the call and this function. */
static int result(int value) { return value < 0 ? -errno : value; }

static void *sf_init(struct fuse_conn_info *conn, struct fuse_config *cfg) {
    /* Reads through the page cache are sent as background requests; let many
     * be in flight at once, as a share would. */
    conn->max_background = 256;
    /* Once this many background requests are pending, the kernel treats the filesystem as
       congested; it sits below the maximum of 256. */
    conn->congestion_threshold = 192;
    /* Makes libfuse pass on the inode numbers set by sf_getattr and sf_readdir instead of
       inventing its own, so two hard links to one file show the same number. */
    cfg->use_ino = 1;
    return NULL;
}

static int sf_getattr(const char *path, struct stat *st, struct fuse_file_info *fi) {
    wait_a_while();
    if (fi != NULL) {
        return result(fstat((int)fi->fh, st));
    }
    /* lstat describes a symbolic link itself; with stat the link would look like its target and
       the kernel would never ask sf_readlink for it. */
    return result(lstat(backing(path), st));
}

static int sf_access(const char *path, int mask) {
    wait_a_while();
    return result(access(backing(path), mask));
}

static int sf_readlink(const char *path, char *buf, size_t size) {
    wait_a_while();
    /* readlink adds no terminator, so one byte is kept back for it. A target that does not fit is
       cut to size - 1 bytes, and success is reported as 0, not as the length. */
    ssize_t n = readlink(backing(path), buf, size - 1);
    if (n < 0) {
        return -errno;
    }
    buf[n] = '\0';
    return 0;
}

static int sf_opendir(const char *path, struct fuse_file_info *fi) {
    wait_a_while();
    DIR *dir = opendir(backing(path));
    if (dir == NULL) {
        return -errno;
    }
    /* The handle field holds a DIR pointer for folders but a file descriptor for files, so folder
       handlers must cast it back to a pointer and file handlers to int. It stays valid until
       sf_releasedir. */
    fi->fh = (uint64_t)(uintptr_t)dir;
    return 0;
}

/* Passes 0 as the offset of each entry, which tells libfuse to gather the whole listing itself and
   serve later parts from its own buffer. That is why the incoming offset can be ignored, and why
   the delay is paid once per call, not per entry. */
static int sf_readdir(const char *path, void *buf, fuse_fill_dir_t filler, off_t offset,
                      struct fuse_file_info *fi, enum fuse_readdir_flags flags) {
    (void)path;
    (void)offset;
    (void)flags;
    wait_a_while();
    DIR *dir = (DIR *)(uintptr_t)fi->fh;
    /* The stream stays open between calls, so a second listing through the same handle would
       otherwise begin where the last one ended. */
    rewinddir(dir);
    struct dirent *entry;
    while ((entry = readdir(dir)) != NULL) {
        struct stat st;
        memset(&st, 0, sizeof st);
        st.st_ino = entry->d_ino;
        /* The d_type values are the file type bits of st_mode moved down by 12: DT_DIR is 4, and 4
           << 12 is octal 040000, S_IFDIR. An unknown type is 0 and leaves the mode empty. */
        st.st_mode = (mode_t)entry->d_type << 12;
        if (filler(buf, entry->d_name, &st, 0, 0) != 0) {
            break;
        }
    }
    return 0;
}

static int sf_releasedir(const char *path, struct fuse_file_info *fi) {
    (void)path;
    wait_a_while();
    closedir((DIR *)(uintptr_t)fi->fh);
    return 0;
}

static int sf_mkdir(const char *path, mode_t mode) {
    wait_a_while();
    return result(mkdir(backing(path), mode));
}

static int sf_unlink(const char *path) {
    wait_a_while();
    return result(unlink(backing(path)));
}

static int sf_rmdir(const char *path) {
    wait_a_while();
    return result(rmdir(backing(path)));
}

static int sf_symlink(const char *to, const char *path) {
    wait_a_while();
    /* Only the link's own path is mapped to the backing folder. The target text is stored as
       given, so that sf_readlink returns exactly what the caller wrote. */
    return result(symlink(to, backing(path)));
}

static int sf_rename(const char *from, const char *to, unsigned int flags) {
    wait_a_while();
    char source[2 * PATH_MAX];
    /* Copied because backing(to) reuses the thread's buffer; without the copy both arguments would
       name the destination. */
    snprintf(source, sizeof source, "%s", backing(from));
    /* The flags, such as RENAME_NOREPLACE, reach the backing filesystem unchanged. Both paths are
       absolute, so AT_FDCWD has no effect on them. */
    return result((int)syscall(SYS_renameat2, AT_FDCWD, source, AT_FDCWD, backing(to), flags));
}

static int sf_link(const char *from, const char *to) {
    wait_a_while();
    char source[2 * PATH_MAX];
    snprintf(source, sizeof source, "%s", backing(from));
    return result(link(source, backing(to)));
}

static int sf_chmod(const char *path, mode_t mode, struct fuse_file_info *fi) {
    wait_a_while();
    return result(fi != NULL ? fchmod((int)fi->fh, mode) : chmod(backing(path), mode));
}

static int sf_chown(const char *path, uid_t uid, gid_t gid, struct fuse_file_info *fi) {
    wait_a_while();
    /* lchown changes the owner of a symbolic link itself, in line with the lstat in sf_getattr. */
    return result(fi != NULL ? fchown((int)fi->fh, uid, gid) : lchown(backing(path), uid, gid));
}

static int sf_truncate(const char *path, off_t size, struct fuse_file_info *fi) {
    wait_a_while();
    return result(fi != NULL ? ftruncate((int)fi->fh, size) : truncate(backing(path), size));
}

static int sf_utimens(const char *path, const struct timespec times[2], struct fuse_file_info *fi) {
    wait_a_while();
    if (fi != NULL) {
        return result(futimens((int)fi->fh, times));
    }
    /* Without AT_SYMLINK_NOFOLLOW, setting the times of a link would change its target instead. */
    return result(utimensat(AT_FDCWD, backing(path), times, AT_SYMLINK_NOFOLLOW));
}

static int sf_create(const char *path, mode_t mode, struct fuse_file_info *fi) {
    wait_a_while();
    int fd = open(backing(path), fi->flags, mode);
    if (fd < 0) {
        return -errno;
    }
    fi->fh = (uint64_t)fd;
    return 0;
}

static int sf_open(const char *path, struct fuse_file_info *fi) {
    wait_a_while();
    /* Linux refuses O_NOATIME with EPERM to a process that neither owns the file nor has the
       matching privilege, so the flag is dropped rather than letting the open fail. */
    int fd = open(backing(path), fi->flags & ~O_NOATIME);
    if (fd < 0) {
        return -errno;
    }
    fi->fh = (uint64_t)fd;
    return 0;
}

static int sf_read(const char *path, char *buf, size_t size, off_t offset,
                   struct fuse_file_info *fi) {
    (void)path;
    wait_a_while();
    /* pread carries its own offset, so requests served at once on one descriptor do not disturb a
       shared file position. A short count, or 0 at the end of the file, is passed on as it is. */
    return result((int)pread((int)fi->fh, buf, size, offset));
}

static int sf_write(const char *path, const char *buf, size_t size, off_t offset,
                    struct fuse_file_info *fi) {
    (void)path;
    wait_a_while();
    return result((int)pwrite((int)fi->fh, buf, size, offset));
}

static int sf_statfs(const char *path, struct statvfs *st) {
    wait_a_while();
    return result(statvfs(backing(path), st));
}

/* Sent on each close of a descriptor, so possibly several times for one open file. sf_write has
   already handed its data to the backing file, which leaves only the delay; the descriptor must
   stay open until sf_release. */
static int sf_flush(const char *path, struct fuse_file_info *fi) {
    (void)path;
    (void)fi;
    wait_a_while();
    return 0;
}

static int sf_release(const char *path, struct fuse_file_info *fi) {
    (void)path;
    wait_a_while();
    close((int)fi->fh);
    return 0;
}

static int sf_fsync(const char *path, int datasync, struct fuse_file_info *fi) {
    (void)path;
    wait_a_while();
    return result(datasync ? fdatasync((int)fi->fh) : fsync((int)fi->fh));
}

static off_t sf_lseek(const char *path, off_t off, int whence, struct fuse_file_info *fi) {
    (void)path;
    wait_a_while();
    off_t at = lseek((int)fi->fh, off, whence);
    /* Does not go through result, whose int would cut large offsets: 3000000000 does not fit in 32
       signed bits. */
    return at < 0 ? -errno : at;
}

static const struct fuse_operations g_operations = {
    .init = sf_init,
    .getattr = sf_getattr,
    .access = sf_access,
    .readlink = sf_readlink,
    .opendir = sf_opendir,
    .readdir = sf_readdir,
    .releasedir = sf_releasedir,
    .mkdir = sf_mkdir,
    .unlink = sf_unlink,
    .rmdir = sf_rmdir,
    .symlink = sf_symlink,
    .rename = sf_rename,
    .link = sf_link,
    .chmod = sf_chmod,
    .chown = sf_chown,
    .truncate = sf_truncate,
    .utimens = sf_utimens,
    .create = sf_create,
    .open = sf_open,
    .read = sf_read,
    .write = sf_write,
    .statfs = sf_statfs,
    .flush = sf_flush,
    .release = sf_release,
    .fsync = sf_fsync,
    .lseek = sf_lseek,
};

/* The first argument that is not an option names the backing folder; the
 * rest go to FUSE. */
static int take_folder(void *data, const char *arg, int key, struct fuse_args *outargs) {
    (void)data;
    (void)outargs;
    /* Returning 0 removes the argument from the list and 1 keeps it for FUSE. With "/data /mnt",
       the first is taken as the folder and the second is left as the mount point. */
    if (key == FUSE_OPT_KEY_NONOPT && g_options.folder == NULL) {
        g_options.folder = arg;
        return 0;
    }
    return 1;
}

int main(int argc, char *argv[]) {
    struct fuse_args args = FUSE_ARGS_INIT(argc, argv);
    if (fuse_opt_parse(&args, &g_options, g_option_table, take_folder) != 0) {
        return 1;
    }
    /* The absolute path is needed because FUSE changes the working directory to "/" when it goes
       into the background, after which a relative folder would no longer resolve. realpath also
       fails here when the folder does not exist. */
    if (g_options.folder == NULL || realpath(g_options.folder, g_root) == NULL) {
        fprintf(stderr, "usage: %s [-o delay=MICROSECONDS] [FUSE options] FOLDER MOUNTPOINT\n",
                argv[0]);
        return 1;
    }
    int status = fuse_main(args.argc, args.argv, &g_operations, NULL);
    fuse_opt_free_args(&args);
    return status;
}
