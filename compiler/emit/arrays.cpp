// expression compiler — being written
